/**
 * The key of one intent (one cart to one order, one movement sheet, one gift validation), sent as
 * `Idempotency-Key` with every write that moves money or stock. The back-end answers a key it has
 * already recorded with the same answer, so a write sent again after a lost answer has one effect.
 *
 * A key is only made here: the service functions of those writes require an `IntentKey`, so a write
 * without one does not compile. What a key belongs to, and how long it is kept, is the session
 * store's business (`useIntent` of `app/queries/core`).
 */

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
