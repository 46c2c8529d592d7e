/**
 * The loyalty desk's rules: thresholds, the welcome message and its channels, scanned texts, and
 * the new-card flow with the alert it ends on.
 */

import { formatMoney } from "@/models/cart";
import type { CreateAndSendResult, LoyaltyCard, PurchaseBody } from "@/models/loyalty";
import { INITIAL_PHONE, isAcceptablePhone } from "@/models/phone";
import { errorText, isLostAnswer } from "@/queries/core";
import { readTypedNumber } from "@/utils/typedNumber";

export const DEFAULT_THRESHOLD = 10;
export const DEFAULT_REWARD_LABEL = "1 crêpe offerte";

export const TEXTS = {
  phoneInvalid: "Numéro invalide (minimum 7 chiffres)",
  createFailed: "Erreur lors de la création",
  sentByWhatsapp: "Carte créée et envoyée par WhatsApp ✓",
  notConnected: "Carte créée. WhatsApp non connecté — envoyez manuellement.",
  openFailed: "Impossible d'ouvrir l'application demandée.",
  searchEmpty: "Entrez un code carte ou un numéro de téléphone",
  notFound: "Carte introuvable",
  cameraRefused: "Permission caméra requise pour scanner.",
  giftFirst: "Cadeau disponible — validez le cadeau avant d'ajouter un achat",
  amountInvalid: "Montant invalide (doit être supérieur à 0)",
  purchaseDone: "Achat enregistré.",
  giftDone: "Cadeau validé !",
  operationFailed: "Opération échouée",
  queued: "Message WhatsApp en file d'attente ✓",
  sendFailed: "Envoi impossible",
  historyFailed: "Impossible de charger l'historique.",
  contactSaved: "Contact mis à jour ✓",
  contactFailed: "Erreur lors de la mise à jour",
} as const;

/** K: the organisation's threshold, 10 when unset or not a positive number. */
export function organisationThreshold(value: number | null | undefined): number {
  return typeof value === "number" && Number.isFinite(value) && value >= 1
    ? Math.floor(value)
    : DEFAULT_THRESHOLD;
}

/** A card's threshold: its own, else K. */
export function cardThreshold(card: Pick<LoyaltyCard, "rewardThreshold">, k: number): number {
  const own = card.rewardThreshold;
  return typeof own === "number" && Number.isFinite(own) && own >= 1 ? Math.floor(own) : k;
}

/**
 * Who a card belongs to, as its name line and the phone line under it: a customer with an empty
 * name is shown by the phone (once); "Non assignée" only for a card of nobody.
 */
export function cardHolderLines(card: Pick<LoyaltyCard, "customer">): { name: string; phone: string } {
  const customer = card.customer;
  if (!customer) return { name: "Non assignée", phone: "" };
  const name = (customer.fullName ?? "").trim();
  const phone = customer.phoneNumber ?? "";
  if (name !== "") return { name, phone };
  return phone !== "" ? { name: phone, phone: "" } : { name: "Non assignée", phone: "" };
}

export function isGiftDue(
  card: Pick<LoyaltyCard, "currentStampCount" | "rewardThreshold">,
  k: number,
): boolean {
  return (card.currentStampCount ?? 0) >= cardThreshold(card, k);
}

/** The highest number of points a purchase may add: what is left to the threshold, at least 1. */
export function maxPurchasePoints(
  card: Pick<LoyaltyCard, "currentStampCount" | "rewardThreshold">,
  k: number,
) {
  return Math.max(1, cardThreshold(card, k) - (card.currentStampCount ?? 0));
}

/** The filled share of the progress bar, in per cent. */
export function progressPercent(count: number, threshold: number): number {
  return Math.min(((count ?? 0) / Math.max(threshold, 1)) * 100, 100);
}

/** The text sent to a new customer by text message or the share sheet. */
export function welcomeMessage(args: {
  name: string;
  brand: string;
  qrCodeValue: string;
  cardCode: string;
  k: number;
}): string {
  const name = args.name.trim();
  return [
    name ? `Bonjour ${name} ! 🥞` : "Bonjour ! 🥞",
    "",
    `Bienvenue chez ${args.brand} ! Voici votre carte de fidélité :`,
    args.qrCodeValue,
    `Code : ${args.cardCode}`,
    "",
    "🎁 Comment ça marche ?",
    `Chaque achat vous rapporte 1 point. Après ${args.k} points, profitez d'une crêpe offerte !`,
    "",
    "Consultez votre solde à tout moment via le lien ci-dessus.",
  ].join("\n");
}

/** The "sms:" address of a message: the phone keeps only "+" and digits, the body is escaped. */
export function smsAddress(phone: string, message: string): string {
  return `sms:${phone.replace(/[^+\d]/g, "")}?body=${encodeURIComponent(message)}`;
}

/** The card code a scanned text stands for: a code itself, or the code inside a card's address. */
export function normaliseScan(raw: string): string {
  const text = raw.trim();
  if (/^kr-/i.test(text)) return text.toUpperCase();
  for (const marker of ["/c/", "/cards/"]) {
    const match = new RegExp(`${marker.replace(/\//g, "\\/")}([^/?#]+)`, "i").exec(text);
    if (match) return match[1];
  }
  return text;
}

export function listCaption(total: number, query: string): string {
  return query ? `${total} résultat(s) pour "${query}"` : `${total} carte(s) au total`;
}

export type FallbackChannel = "sms" | "share" | null;

export interface NewCardForm {
  name: string;
  phone: string;
  amount: string;
  points: number;
  note: string;
}

export const EMPTY_FORM: NewCardForm = { name: "", phone: INITIAL_PHONE, amount: "", points: 1, note: "" };

/** A card made, by this press or, read back, by an earlier one whose answer was lost. */
export interface CreatedCard extends CreateAndSendResult {
  /**
   * Made by an earlier press: what telling it says ("La carte de … est créée : KR-…"), and the
   * first purchase typed with that press, which was never sent (null when it had none).
   */
  readBack?: { told: string; firstPurchase: PurchaseBody | null };
}

export interface CreateFlowDeps {
  /**
   * Creates the card, keeping with its intent the first purchase typed with it. Nothing when an
   * earlier attempt was read back as recorded and told all there was to tell.
   */
  createAndSendCard: (
    body: { fullName: string; phoneNumber: string },
    firstPurchase: PurchaseBody | null,
  ) => Promise<CreatedCard | undefined>;
  /** The card after the purchase; nothing when an earlier attempt was read back as recorded. */
  addPurchase: (id: string, body: PurchaseBody) => Promise<LoyaltyCard | undefined>;
  /** Renews the shared data and the card list; its failures are not the creation's. */
  refresh: () => Promise<void>;
  /** Sends the welcome message by the fallback channel; false when the application did not open. */
  sendWelcome: (channel: "sms" | "share", card: LoyaltyCard, name: string, phone: string) => Promise<boolean>;
}

/**
 * The first purchase of a card just made got no answer: it may be recorded. The card's purchase
 * keeps its intent, so the purchase tab reads it back before sending it again.
 */
export const firstPurchaseLostText = (cardCode: string) =>
  `Carte créée (${cardCode}), mais la connexion a été perdue pendant le premier achat : il a peut-être été enregistré. Saisissez-le de nouveau dans l'onglet Achat : s'il l'a été, il ne sera pas compté deux fois.`;

/** A card read back as made, whose first purchase cannot be sent from here: where to enter it. */
export const firstPurchaseNotSentText = (amount: number) =>
  `Le premier achat de ${formatMoney(amount)} n'a pas été enregistré : saisissez-le dans l'onglet Achat.`;

/** A card read back as made, whose first purchase was sent then and recorded. */
export const firstPurchaseDoneText = (amount: number) =>
  `Le premier achat de ${formatMoney(amount)} est enregistré.`;

export type CreateFlowResult =
  | { kind: "refused"; phoneError?: string; amountError?: string }
  | { kind: "told" }
  | { kind: "failed"; alert: string }
  | { kind: "created"; card: LoyaltyCard; alert: string | null };

/**
 * Creates the card of the form (the form's values are read once, at the start: the caller may
 * empty the form as soon as the card exists), records the first purchase when an amount is given,
 * then tells the outcome. A failed first purchase is named in the one alert the flow ends on. A
 * card read back as made by an earlier press is told, and the first purchase of that press is
 * sent then (its welcome went, or not, with that press).
 */
export async function runCreateFlow(
  form: NewCardForm,
  channel: FallbackChannel,
  deps: CreateFlowDeps,
): Promise<CreateFlowResult> {
  const sent = {
    fullName: form.name.trim(),
    phoneNumber: form.phone.trim(),
    amount: form.amount,
    points: form.points,
    note: form.note.trim(),
  };
  if (!isAcceptablePhone(sent.phoneNumber)) return { kind: "refused", phoneError: TEXTS.phoneInvalid };
  const typedAmount = sent.amount.trim() === "" ? null : readTypedNumber(sent.amount);
  if (sent.amount.trim() !== "" && typedAmount === null)
    return { kind: "refused", amountError: TEXTS.amountInvalid };
  const typedPurchase: PurchaseBody | null =
    typedAmount !== null && typedAmount > 0
      ? {
          amount: typedAmount,
          points: sent.points,
          ...(sent.note ? { note: sent.note } : {}),
          skipWhatsapp: true,
        }
      : null;
  let created: CreatedCard | undefined;
  try {
    created = await deps.createAndSendCard(
      { fullName: sent.fullName, phoneNumber: sent.phoneNumber },
      typedPurchase,
    );
  } catch (error) {
    return { kind: "failed", alert: errorText(error, TEXTS.createFailed) };
  }
  if (!created) return { kind: "told" };
  let card = created.card;
  const lines: string[] = [];
  const readBack = created.readBack;
  if (readBack) lines.push(readBack.told);
  const firstPurchase = readBack ? readBack.firstPurchase : typedPurchase;
  if (firstPurchase) {
    try {
      card = (await deps.addPurchase(card.id, firstPurchase)) ?? card;
      if (readBack) lines.push(firstPurchaseDoneText(firstPurchase.amount));
    } catch (error) {
      lines.push(
        isLostAnswer(error)
          ? firstPurchaseLostText(card.cardCode)
          : `Carte créée (${card.cardCode}) mais premier achat échoué : ${errorText(error, "erreur")}`,
      );
    }
  }
  await deps.refresh().catch(() => undefined);
  if (readBack) {
    // Its welcome went, or not, with the press that made the card.
    return { kind: "created", card, alert: lines.join("\n\n") };
  }
  if (created.whatsappSent) {
    lines.push(TEXTS.sentByWhatsapp);
  } else if (channel) {
    const opened = await deps.sendWelcome(channel, card, sent.fullName, sent.phoneNumber).catch(() => false);
    if (!opened) lines.push(TEXTS.openFailed);
  } else {
    lines.push(TEXTS.notConnected);
  }
  return { kind: "created", card, alert: lines.length > 0 ? lines.join("\n\n") : null };
}
