/** What a failed call tells the person who pressed: the back-end's own text, never a transport code. */
import { errorText, UNKNOWN_ERROR_TEXT } from "@/services/api/apiErrors";

/** A transport problem code (NETWORK_ERROR, CLIENT_ERROR...), which is no text for a person. */
const PROBLEM_CODE = /^[A-Z]+(_[A-Z]+)+$/;

/**
 * The text of a failure to show: the back-end's reason (or the French time-out text) when the call
 * threw one, else the fallback.
 */
export function refusalText(error: unknown, fallback: string): string {
  const text = errorText(error, "").trim();
  if (text === "" || text === UNKNOWN_ERROR_TEXT || PROBLEM_CODE.test(text)) return fallback;
  return text;
}
