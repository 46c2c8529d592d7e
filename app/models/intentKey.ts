/**
 * The key of one intent (one cart to one order, one movement sheet, one gift validation), sent as
 * `Idempotency-Key` with every write that moves money or stock. The back-end answers a key it has
 * already recorded with the same answer, so a write sent again after a lost answer has one effect.
 *
 * A key is only made here: the service functions of those writes require an `IntentKey`, so a write
 * without one does not compile.
 */
import { isTimeout } from "@/services/api/apiErrors";

declare const intentKeyBrand: unique symbol;
export type IntentKey = string & { readonly [intentKeyBrand]: true };

/** A fresh key; `kind` names the intent in the back-end's logs ("sale", "cash", "gift"...). */
export function newIntentKey(kind: string): IntentKey {
  const cryptoApi = (globalThis as { crypto?: Crypto }).crypto;
  if (cryptoApi && typeof cryptoApi.randomUUID === "function")
    return `${kind}-${cryptoApi.randomUUID()}` as IntentKey;
  const random = () => Math.random().toString(36).slice(2, 10);
  return `${kind}-${Date.now().toString(36)}-${random()}${random()}` as IntentKey;
}

/** The header that carries a key. */
export function keyHeader(key: IntentKey): { headers: { "Idempotency-Key": string } } {
  return { headers: { "Idempotency-Key": key } };
}

/** The back-end's refusal of a key it recorded for another body. */
export const KEY_REUSED_TEXT = "Cette demande a déjà été enregistrée avec d'autres valeurs";

/** Whether a write was refused because its key was recorded for another body. A refusal that wraps
 * the back-end's text in its own (a sale's) carries that text as its `reason`. */
function isKeyReused(error: unknown): boolean {
  if (!(error instanceof Error)) return false;
  const reason = (error as { reason?: unknown }).reason;
  return (typeof reason === "string" ? reason : error.message).startsWith(KEY_REUSED_TEXT);
}

/** The last attempt of an intent that has not succeeded yet. */
export interface IntentAttempt {
  key: IntentKey;
  /** The body sent, as text. */
  body: string;
  /** Its answer did not come in time: the back-end may have recorded it. */
  unanswered: boolean;
}

/**
 * The key of the next attempt. The same key while the same body is sent again; after an attempt
 * whose answer was lost, the same key whatever is sent (what it recorded may be this intent's, so
 * a changed body is refused rather than recorded twice); a new key once a refused attempt was
 * changed before being sent again (nothing of it was recorded).
 */
export function nextAttempt(
  previous: IntentAttempt | null,
  body: string,
  makeKey: () => IntentKey,
): IntentAttempt {
  if (previous && (previous.unanswered || previous.body === body)) return { ...previous, body };
  return { key: makeKey(), body, unanswered: false };
}

/**
 * One intent, across its attempts. `send` runs the write with the intent's key: a success ends the
 * intent (the next `send` is a new one), a failure keeps the key for the retry, and a time-out marks
 * the intent as possibly recorded until an answer comes.
 */
export class Intent {
  private attempt: IntentAttempt | null = null;

  constructor(private readonly kind: string) {}

  /** The last attempt's answer was lost: the write may have been recorded. */
  get unanswered(): boolean {
    return this.attempt?.unanswered === true;
  }

  /** The key of the attempt still open, if any. */
  get key(): IntentKey | null {
    return this.attempt?.key ?? null;
  }

  async send<R>(body: unknown, write: (key: IntentKey) => Promise<R>): Promise<R> {
    const attempt = nextAttempt(this.attempt, JSON.stringify(body ?? null), () => newIntentKey(this.kind));
    this.attempt = attempt;
    try {
      const answer = await write(attempt.key);
      if (this.attempt === attempt) this.attempt = null;
      return answer;
    } catch (error) {
      // A key refused as already used for another body was recorded: it stays possibly recorded.
      const unanswered = isTimeout(error) || (attempt.unanswered && isKeyReused(error));
      if (this.attempt === attempt) this.attempt = { ...attempt, unanswered };
      throw error;
    }
  }

  /** The intent is over (recorded, or read back): the next `send` makes a new key. */
  end(): void {
    this.attempt = null;
  }
}
