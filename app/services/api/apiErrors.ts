/** The texts of failed requests: the back-end's own refusal, else what the transport problem means, in French. */
import { readableRefusal } from "@/i18n/fieldLabels";
import type { ApiResponse } from "./api";

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export const UNKNOWN_ERROR_TEXT = "Unknown error";

/**
 * What a request whose answer did not come in time says: the write may have been recorded, and
 * pressing again is safe (every write with a money or stock effect is sent again with its key).
 */
export const TIMEOUT_TEXT =
  "La connexion a été perdue : l'action a peut-être été enregistrée. Vous pouvez appuyer de nouveau sans risque.";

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

/** Whether a call failed because its answer did not come in time (it may have been recorded). */
export function isTimeout(error: unknown): boolean {
  return error instanceof Error && error.message === TIMEOUT_TEXT;
}

/**
 * The failure of a call, as `unwrap` throws it: its text (`message`), the answer's status when one
 * came, and the transport's problem code (never shown: the text says it in French).
 */
export class ApiError extends Error {
  readonly status: number | undefined;
  readonly problem: string | null;
  constructor(message: string, answer: { status?: number; problem?: string | null } = {}) {
    super(message);
    this.name = "ApiError";
    this.status = answer.status;
    this.problem = answer.problem ?? null;
  }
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
