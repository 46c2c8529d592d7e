/** The texts of failed requests: the back-end's own refusal, else what the transport problem means, in French. */
import { readableRefusal } from "@/i18n/fieldLabels";
import type { ApiResponse } from "./api";

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export const UNKNOWN_ERROR_TEXT = "Unknown error";

/**
 * What a request whose answer did not come in time says, whatever it was: the transport's words
 * alone. What a lost write may have recorded, and whether pressing again is safe, is told by the
 * write's layer (`useAction`), which knows how the write was sent.
 */
export const TIMEOUT_TEXT = "Le serveur n'a pas répondu à temps : vérifiez la connexion, puis réessayez.";

/** What a request that got no answer at all says: nothing reached the till, trying again is the way. */
export const NETWORK_TEXT = "Le serveur ne répond pas : vérifiez la connexion, puis réessayez.";

/**
 * The text of a request whose session could not be renewed for want of an answer (no answer, a
 * time-out, a server failure): the session is kept, and the next request tries the renewal again.
 */
export const SESSION_KEPT_TEXT =
  "Connexion au serveur interrompue : votre session est conservée. Réessayez dans un instant.";

/** What a server failure without a text of its own says. */
export const SERVER_ERROR_TEXT = "Le serveur a rencontré une erreur : réessayez dans un instant.";

/**
 * The French text of a transport problem, never its code: a person reads what happened and what to
 * do. A problem with nothing to tell beyond the fallback (a refusal without a text) gives null.
 */
function problemText(problem: string | null | undefined): string | null {
  switch (problem) {
    case "TIMEOUT_ERROR":
      return TIMEOUT_TEXT;
    case "NETWORK_ERROR":
    case "CONNECTION_ERROR":
      return NETWORK_TEXT;
    case "SERVER_ERROR":
      return SERVER_ERROR_TEXT;
    default:
      return null;
  }
}

/** Whether a call failed because its answer did not come in time (a write may have been recorded). */
export function isTimeout(error: unknown): boolean {
  // A session kept for want of a renewal's answer is no time-out of the request: its 401 did nothing.
  if (error instanceof Error && error.message === SESSION_KEPT_TEXT) return false;
  if (error instanceof ApiError && error.status === undefined && error.problem === "TIMEOUT_ERROR")
    return true;
  return error instanceof Error && error.message === TIMEOUT_TEXT;
}

/**
 * What a failed request was, as far as its answer tells: a read (GET), a write, or a write whose
 * outcome is read back before anything is sent again ("keyed": its intent's key); undefined when the
 * answer does not say (a test's stub).
 */
export type RequestKind = "read" | "write" | "keyed";

/**
 * The failure of a call, as `unwrap` throws it: its text (`message`), the answer's status when one
 * came, and the transport's problem code (never shown: the text says it in French).
 */
export class ApiError extends Error {
  readonly status: number | undefined;
  readonly problem: string | null;
  readonly request: RequestKind | undefined;
  constructor(
    message: string,
    answer: { status?: number; problem?: string | null; request?: RequestKind } = {},
  ) {
    super(message);
    this.name = "ApiError";
    this.status = answer.status;
    this.problem = answer.problem ?? null;
    this.request = answer.request;
  }
}

/**
 * The lost answer of a write whose outcome is read back before anything is sent again (its intent's
 * key, a registration signed in with first): pressing again is safe.
 */
export function readBackLoss(): ApiError {
  return new ApiError(TIMEOUT_TEXT, { problem: "TIMEOUT_ERROR", request: "keyed" });
}

/**
 * A request that records nothing anyone sees, though it is sent as a write (an upload's signature,
 * a sign-in): its lost answer is told as a read that failed, nothing recorded, to be asked again.
 */
export function preparing<T>(request: Promise<T>): Promise<T> {
  return request.catch((thrown: unknown) => {
    if (!isLostAnswer(thrown)) throw thrown;
    throw new ApiError(TIMEOUT_TEXT, { problem: "TIMEOUT_ERROR", request: "read" });
  });
}

/** What a failure says of its request (see `RequestKind`). */
export function requestKindOf(error: unknown): RequestKind | undefined {
  return error instanceof ApiError ? error.request : undefined;
}

/** The kind of the request an answer (or its absence) came for, from the method it was sent with. */
export function requestKindOfAnswer(response: {
  config?: { method?: string } | null;
}): RequestKind | undefined {
  const method = response.config?.method?.toLowerCase();
  if (method === undefined) return undefined;
  return method === "get" || method === "head" ? "read" : "write";
}

/** Gateway answers: the proxy in front of the back-end lost its answer, which may have been committed. */
const GATEWAY_STATUSES = new Set([502, 503, 504]);

/**
 * Whether a call got no answer of the back-end's own: a time-out, a connection lost once the request
 * could have left, or a gateway's 502, 503 or 504. For a write this means it may have been recorded,
 * never that it was refused. A request the client could not renew the session for (its 401 said
 * nothing was done) is no lost answer.
 */
export function isLostAnswer(error: unknown): boolean {
  if (isTimeout(error)) return true;
  if (!(error instanceof ApiError) || error.message === SESSION_KEPT_TEXT) return false;
  if (error.status !== undefined) return GATEWAY_STATUSES.has(error.status);
  return (
    error.problem === "TIMEOUT_ERROR" ||
    error.problem === "NETWORK_ERROR" ||
    error.problem === "CONNECTION_ERROR"
  );
}

/**
 * The back-end's own `error` text of an answer, when it sent one, with any field it names by its
 * JSON key named by its French label instead.
 */
export function backendErrorOf(response: Pick<ApiResponse<unknown>, "data">): string | null {
  const data = response.data;
  return isRecord(data) && typeof data.error === "string" && data.error.trim() !== ""
    ? readableRefusal(data.error)
    : null;
}

/**
 * The text of a failed response: the body's `error` text, else a non-blank plain-text body, else the
 * French text of the transport's problem (never its code), else the fallback.
 */
export function getApiErrorMessage(
  response: Pick<ApiResponse<unknown>, "data" | "problem">,
  fallback = UNKNOWN_ERROR_TEXT,
): string {
  const data = response.data;
  const refusal = backendErrorOf(response);
  if (refusal !== null) return refusal;
  if (typeof data === "string" && data.trim() !== "") return data;
  return problemText(response.problem) ?? fallback;
}

/** The text of an error a call threw (`unwrap` puts the back-end's text there), else the fallback. */
export function errorText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}
