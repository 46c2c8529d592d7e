/** Loyalty records shared across screens. */

export interface Customer {
  id: string;
  fullName: string;
  /** International form beginning with "+" and the dial code. */
  phoneNumber: string;
}

export type LoyaltyCardStatus = "ASSIGNED" | (string & {});
export type WhatsappQueueStatus = "PENDING" | "FAILED";

export interface Purchase {
  id: string;
  amount: number;
  note?: string;
  createdAt: string;
  createdBy?: { fullName: string };
}

export interface Reward {
  id: string;
  createdAt: string;
  validatedBy?: { fullName: string };
}

export interface LoyaltyCard {
  id: string;
  cardCode: string;
  status: LoyaltyCardStatus;
  customer?: Customer;
  currentStampCount: number;
  rewardThreshold?: number;
  rewardCount: number;
  qrCodeValue: string;
  qrCodeImageUrl?: string;
  whatsappQueueStatus?: WhatsappQueueStatus;
  purchases?: Purchase[];
  rewards?: Reward[];
}

export interface LoyaltyCardPage {
  cards: LoyaltyCard[];
  total: number;
}

export interface CreateAndSendResult {
  card: LoyaltyCard;
  whatsappSent: boolean;
}

export interface FindOrCreateResult {
  card: LoyaltyCard;
  created: boolean;
}

export interface PurchaseBody {
  amount: number;
  points?: number;
  note?: string;
  skipWhatsapp?: boolean;
}

function positiveThreshold(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) && value > 0 ? Math.floor(value) : null;
}

/** The card's own threshold, else the organisation's; a threshold of 0 or less counts as unset. */
export function rewardThresholdOf(
  card: Pick<LoyaltyCard, "rewardThreshold">,
  organisationThreshold: number | null | undefined,
): number | null {
  return positiveThreshold(card.rewardThreshold) ?? positiveThreshold(organisationThreshold);
}

export function giftDue(card: Pick<LoyaltyCard, "currentStampCount">, threshold: number | null): boolean {
  return threshold !== null && (card.currentStampCount ?? 0) >= threshold;
}

/** The highest number of points the stepper offers: the threshold, else 99. */
export function maxPoints(threshold: number | null): number {
  return threshold ?? 99;
}

export function clampPoints(points: number, threshold: number | null): number {
  return Math.min(Math.max(1, Math.floor(points) || 1), maxPoints(threshold));
}

/** The name shown with a card: the typed/order name unless blank or "Client", else the card's customer. */
export function loyaltyDisplayName(
  typedName: string | undefined,
  card: Pick<LoyaltyCard, "customer">,
): string {
  const typed = (typedName ?? "").trim();
  if (typed !== "" && typed !== "Client") return typed;
  return card.customer?.fullName || "Client";
}

/** "{name} · {count}/{threshold} tampon(s)", the threshold "?" when there is none. */
export function stampLine(
  name: string,
  card: Pick<LoyaltyCard, "currentStampCount">,
  threshold: number | null,
): string {
  return `${name} · ${card.currentStampCount ?? 0}/${threshold ?? "?"} tampon(s)`;
}
