/** What became of a write sent with an intent key, as the back-end tells its caller. */
import type { IntentKey } from "@/models/intentKey";
import { api, apiPath, endpoint } from "./api";
import { isRecord } from "./apiErrors";

/**
 * The outcome of a key: recorded (with the write's first answer as stored, its status and body),
 * still running, or never seen (a key of another user or organisation reads as never seen).
 */
export type IntentOutcome =
  { state: "recorded"; status: number; answer: unknown } | { state: "running" } | { state: "unseen" };

/** The text of an answer that is none of the three outcomes. */
export const OUTCOME_UNREADABLE_TEXT = "Réponse invalide du serveur";

/** GET /intents/{key}: what became of the write sent with this key. */
export async function getIntentOutcome(key: IntentKey): Promise<IntentOutcome> {
  const data = await endpoint<unknown>(api.get(apiPath`/intents/${key}`));
  if (isRecord(data)) {
    if (data.state === "running" || data.state === "unseen") return { state: data.state };
    if (data.state === "recorded" && typeof data.status === "number")
      return { state: "recorded", status: data.status, answer: data.answer };
  }
  throw new Error(OUTCOME_UNREADABLE_TEXT);
}
