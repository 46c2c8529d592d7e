import { act, waitFor } from "@testing-library/react";
import { expect, vi } from "vitest";
import { api } from "@/services/api/api";

/** An answer as the REST client gives it. */
export type Reply = { ok: boolean; status?: number; data?: unknown; problem: string | null };
export type Route = (method: string, path: string, arg: unknown) => Reply;

export const ok = (data: unknown): Reply => ({ ok: true, status: 200, data: { data }, problem: null });
export const refused = (error: string, status = 409): Reply => ({
  ok: false,
  status,
  data: { error },
  problem: status >= 500 ? "SERVER_ERROR" : "CLIENT_ERROR",
});
export const offline: Reply = { ok: false, problem: "NETWORK_ERROR" };

/**
 * Replaces the client's operations with `route` (call it in `beforeEach`; `vi.restoreAllMocks`
 * undoes it). Every call is recorded with its method, path and query or body.
 */
export function routeApi(initial: Route = () => ok(null)) {
  const requests: { method: string; path: string; arg: unknown }[] = [];
  const state = { route: initial };
  for (const method of ["get", "post", "put", "patch", "delete"] as const) {
    vi.spyOn(api, method).mockImplementation(((path: string, arg: unknown) => {
      requests.push({ method, path, arg });
      return Promise.resolve(state.route(method, path, arg));
    }) as never);
  }
  return {
    requests,
    setRoute(route: Route) {
      state.route = route;
    },
  };
}

/** What the client gives when the answer did not come within its time-out. */
export const timedOut: Reply = { ok: false, problem: "TIMEOUT_ERROR" };

/** An answer of the loyalty routes, which answer under `result`. */
export const result = (data: unknown): Reply => ({
  ok: true,
  status: 200,
  data: { result: data },
  problem: null,
});

/**
 * Answers held back by name until the test releases them: a route returns `hold(name)` for the
 * request to wait, and `release(name, reply)` answers it once it has been sent.
 */
export function heldReplies() {
  const held = new Map<string, (reply: Reply) => void>();
  return {
    hold: (name: string) => new Promise<Reply>((resolve) => held.set(name, resolve)) as unknown as Reply,
    has: (name: string) => held.has(name),
    release: (name: string, reply: Reply) =>
      waitFor(() => expect(held.has(name)).toBe(true)).then(() =>
        act(async () => {
          held.get(name)?.(reply);
          held.delete(name);
          // The store tells its screens at the next tick.
          await new Promise((resolve) => setTimeout(resolve, 0));
        }),
      ),
  };
}

/** The calls of the client's `method` to `path`, each as it was made (path, body or query, options). */
export const callsTo = (method: "get" | "post" | "put" | "patch" | "delete", path: string) =>
  vi.mocked(api[method]).mock.calls.filter(([sent]) => sent === path);

/** The intent keys of the posts to `path`, in the order they were sent. */
export const keysPostedTo = (path: string) =>
  callsTo("post", path).map(
    (call) => (call[2] as { headers: Record<string, string> }).headers["Idempotency-Key"],
  );
