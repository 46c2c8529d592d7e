/** Rules of loyalty at the counter: which mode applies, the card check, and what follows a sale. */
import { giftDue, type LoyaltyCard, type PurchaseBody, rewardThresholdOf } from "@/models/loyalty";

export type CounterLoyaltyMode = "off" | "manual" | "automatic";

export function counterLoyaltyMode(
  featureOn: boolean,
  loyaltyAutoEnabled: boolean | undefined,
): CounterLoyaltyMode {
  if (!featureOn) return "off";
  return loyaltyAutoEnabled === true ? "automatic" : "manual";
}

/** The phone field's title in each mode. */
export function phoneFieldTitle(mode: CounterLoyaltyMode): string {
  return mode === "automatic" ? "Téléphone client (fidélité auto)" : "Téléphone client (optionnel)";
}

/** A card answered for a typed code: refused unless it belongs to a customer. */
export function checkTypedCard(card: Pick<LoyaltyCard, "status">): { title: string; message: string } | null {
  return card.status === "ASSIGNED"
    ? null
    : { title: "Carte non attribuée", message: "Cette carte n'est associée à aucun client." };
}

export const CARD_NOT_FOUND = { title: "Carte introuvable", message: "Code incorrect ou carte inexistante." };

/** The code as looked up: trimmed and upper-cased; null when blank. */
export function lookupCode(typed: string): string | null {
  const code = typed.trim().toUpperCase();
  return code === "" ? null : code;
}

export interface AfterSale {
  /** Validate the reward of the typed card now that the order exists. */
  validateGiftOf: string | null;
  /** One purchase to record on the typed card. */
  purchase: { cardId: string; body: PurchaseBody } | null;
  /** Switch to the automatic loyalty step with this phone. */
  automaticPhone: string | null;
}

/**
 * What follows a created order. Manual mode: the gift chosen on the card is validated, then the paid
 * sale is recorded as one purchase (a deferred sale records nothing). Automatic mode: a paid sale
 * with a phone goes to the loyalty step.
 */
export function afterSale(input: {
  mode: CounterLoyaltyMode;
  paid: boolean;
  reference: string;
  total: number;
  phone: string;
  card: LoyaltyCard | null;
  giftCardId: string | null;
}): AfterSale {
  const none: AfterSale = { validateGiftOf: null, purchase: null, automaticPhone: null };
  if (input.mode === "off") return none;
  if (input.mode === "automatic") {
    const phone = input.phone.trim();
    return { ...none, automaticPhone: input.paid && phone !== "" ? phone : null };
  }
  if (!input.card) return none;
  const giftChosen = input.giftCardId !== null && input.giftCardId === input.card.id;
  return {
    automaticPhone: null,
    validateGiftOf: giftChosen ? input.card.id : null,
    purchase: input.paid
      ? {
          cardId: input.card.id,
          body: { amount: input.total, note: `Vente caisse ${input.reference}`, skipWhatsapp: true },
        }
      : null,
  };
}

/** What the automatic step offers for a card: the gift when due, else points up to the threshold. */
export function automaticOffer(
  card: Pick<LoyaltyCard, "currentStampCount" | "rewardThreshold">,
  organisationThreshold: number | null | undefined,
): { kind: "gift" } | { kind: "points"; max: number } {
  const threshold = rewardThresholdOf(card, organisationThreshold);
  if (giftDue(card, threshold)) return { kind: "gift" };
  return { kind: "points", max: threshold ?? 99 };
}
