import { vi } from "vitest";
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
