import { vi } from "vitest";
import { api } from "@/services/api/api";
import type { Reply } from "./apiRoutes";

/** A request as the client sent it, answered when the test says so. */
export interface HeldRequest {
  method: string;
  path: string;
  arg: unknown;
  /** The intent key it carries, if any. */
  key: string | undefined;
  resolve: (data: unknown) => void;
  fail: (error: string, status?: number) => void;
  /** The answer never comes within the client's time-out. */
  lose: () => void;
}

const REPLY = Symbol("reply");
type Immediate = { [REPLY]: Reply };

/** What a route gives for a request to be answered at once with `reply` as it stands (a failure). */
export const replying = (reply: Reply): Immediate => ({ [REPLY]: reply });
const isImmediate = (value: unknown): value is Immediate =>
  typeof value === "object" && value !== null && REPLY in value;

const answered = (path: string, data: unknown): Reply => ({
  ok: true,
  status: 200,
  // The loyalty routes answer under `result`, the others under `data`.
  data: path.startsWith("/loyalty") ? { result: data } : { data },
  problem: null,
});

/**
 * Replaces the client's operations (call it in `beforeEach`; `vi.restoreAllMocks` undoes it) and
 * answers the list of requests, each recorded as sent. A request is answered at once with what
 * `route` gives for it (its data, or `replying(...)`); when `route` gives undefined, it waits for
 * the test to answer it.
 */
export function holdApi(route: (method: string, path: string, arg: unknown) => unknown): HeldRequest[] {
  const requests: HeldRequest[] = [];
  const none = () => {};
  for (const method of ["get", "post", "patch", "put", "delete"] as const) {
    vi.spyOn(api, method).mockImplementation(((path: string, arg: unknown, config?: unknown) => {
      const headers = (config ?? arg) as { headers?: Record<string, string> } | undefined;
      const sent = { method, path, arg, key: headers?.headers?.["Idempotency-Key"] };
      const immediate = route(method, path, arg);
      if (immediate !== undefined) {
        requests.push({ ...sent, resolve: none, fail: none, lose: none });
        return Promise.resolve(isImmediate(immediate) ? immediate[REPLY] : answered(path, immediate));
      }
      return new Promise<Reply>((resolve) => {
        requests.push({
          ...sent,
          resolve: (data) => resolve(answered(path, data)),
          fail: (error, status = 409) =>
            resolve({ ok: false, status, data: { error }, problem: "CLIENT_ERROR" }),
          lose: () => resolve({ ok: false, problem: "TIMEOUT_ERROR" }),
        });
      });
    }) as never);
  }
  return requests;
}
