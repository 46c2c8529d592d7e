/**
 * Shift records, and the rules every shift screen shares: the expected cash, how a shift amount is
 * written and how a typed amount is read.
 */
import type { PaymentMethod } from "@/models/sale";
import { isBlankText, readTypedNumber } from "@/utils/typedNumber";

export type ShiftStatus = "OPEN" | "CLOSED";

/** A cash-register period of one till. Only `status` "OPEN" counts as open anywhere. */
export interface Shift {
  id: string;
  status: ShiftStatus;
  openingCash: number;
  closingCash?: number;
  cashVariance?: number;
  openedAt: string;
  closedAt?: string;
  openedBy?: { id: string; fullName: string };
  storeId?: string;
  deviceId?: string;
  store?: { name: string };
  [key: string]: unknown;
}

/** Sales figures of one shift, worked out by the back-end. */
export interface ShiftStats {
  revenue: number;
  count: number;
  byPayment: Partial<Record<PaymentMethod, number>> & Record<string, number>;
}

export type CashMovementType = "IN" | "OUT";

export interface CashMovement {
  id: string;
  type: CashMovementType;
  amount: number;
  reason: string;
  createdAt: string;
}

export function isOpenShift(shift: Shift | null | undefined): shift is Shift {
  return !!shift && shift.status === "OPEN";
}

/** What a payment collected at this till names: its open shift and its device, when it holds both. */
export interface CollectingTill {
  shiftId: string;
  deviceId: string;
}

export function collectingTill(
  shift: Shift | null | undefined,
  device: { id: string } | null | undefined,
): CollectingTill | undefined {
  return isOpenShift(shift) && device ? { shiftId: shift.id, deviceId: device.id } : undefined;
}

/** Cash goes into a drawer: only a till holding an open shift takes it. */
export const CASH_NEEDS_SHIFT = "Ouvrez la caisse pour encaisser en espèces.";

/** Why a collection with this method cannot be made at this till, or null when it can. */
export function collectionRefusal(method: PaymentMethod, till: CollectingTill | undefined): string | null {
  return method === "CASH" && !till ? CASH_NEEDS_SHIFT : null;
}

/** The back-end's answer for a device it does not know (another organisation, or data reset). */
export const UNKNOWN_DEVICE_TEXT = "Caisse introuvable";

/**
 * The back-end's refusals that say the shift this till holds is no longer usable by it: closed
 * elsewhere, another till's, or unknown to it (as is a device it does not know). A refusal about
 * the pairing of an order and a shift (another store's order) says nothing of the shift itself.
 */
const LOST_SHIFT_TEXTS = [
  "Cette période de travail est déjà fermée",
  "Cette période de travail est fermée",
  "La période de travail de cette caisse est fermée",
  "La période de travail n'appartient pas à cette caisse",
  "Période de travail introuvable",
  UNKNOWN_DEVICE_TEXT,
];

export function losesShift(refusal: string | null | undefined): boolean {
  const text = (refusal ?? "").trim();
  return text !== "" && LOST_SHIFT_TEXTS.some((known) => text.startsWith(known));
}

/** What a refusal does to the shift the till holds: nothing, let it go, or let the device go too. */
export type ShiftLetGo = "keep" | "shift" | "shift-and-device";

/**
 * A refusal lets the shift go only when the refused request named the shift this till holds now (a
 * sale, a collection, a cash movement, a close) and says that shift is no longer usable. An undo or
 * a cancellation names no shift of this till, and a late refusal for a shift let go since names
 * another one: neither touches the shift held.
 */
export function shiftLetGoOf(
  refusal: string | null | undefined,
  sentShiftId: string | null | undefined,
  heldShiftId: string | null | undefined,
): ShiftLetGo {
  if (!sentShiftId || sentShiftId !== heldShiftId || !losesShift(refusal)) return "keep";
  return (refusal ?? "").trim().startsWith(UNKNOWN_DEVICE_TEXT) ? "shift-and-device" : "shift";
}

export const SHIFT_LET_GO_TITLE = "Période de travail libérée";

/** The one alert that tells the cashier why the till let its shift go. */
export function shiftLetGoMessage(refusal: string): string {
  return `${refusal.trim()}\n\nCette caisse n'a plus de période de travail ouverte : ouvrez la caisse pour continuer.`;
}

/** The active store cannot change while this till holds an open shift. */
export const STORE_LOCKED_BY_SHIFT = {
  title: "Shift en cours",
  message: "Fermez votre période de travail avant de changer de magasin.",
};

/** Whether choosing `storeId` is refused because this till's open shift belongs to another store. */
export function storeLockedByShift(shift: Shift | null | undefined, storeId: string): boolean {
  return isOpenShift(shift) && typeof shift.storeId === "string" && shift.storeId !== storeId;
}

/** Cash that should be in the drawer: float + cash sales + cash put in − cash taken out. */
export function expectedCash(
  openingCash: number | null | undefined,
  stats: Pick<ShiftStats, "byPayment"> | null | undefined,
  movements: readonly Pick<CashMovement, "type" | "amount">[],
): number {
  const cashSales = Number(stats?.byPayment?.CASH ?? 0) || 0;
  let total = (Number(openingCash ?? 0) || 0) + cashSales;
  for (const movement of movements) {
    if (movement.type === "IN") total += movement.amount;
    else if (movement.type === "OUT") total -= movement.amount;
  }
  return total;
}

const shiftNumberFormat = new Intl.NumberFormat("fr-FR");

/** A shift amount: rounded to the whole ariary, French grouping, " Ar". */
export function formatShiftAmount(amount: number | null | undefined): string {
  const rounded = Math.round(Number(amount ?? 0) || 0) || 0;
  return `${shiftNumberFormat.format(rounded)} Ar`;
}

/** A difference as shown on the shift screens: a leading "+" when it is not negative. */
export function formatDifference(amount: number): string {
  const rounded = Math.round(amount) || 0;
  return `${rounded >= 0 ? "+" : ""}${formatShiftAmount(rounded)}`;
}

/** The largest amount a shift screen sends (the back-end's default ceiling). */
export const AMOUNT_CEILING = 10_000_000_000;

export const INVALID_AMOUNT_MESSAGE = "Montant invalide : saisissez un nombre, par exemple 50000 ou 2,5.";
export const AMOUNT_TOO_LARGE_MESSAGE = `Montant trop élevé : ${formatShiftAmount(AMOUNT_CEILING)} au plus.`;

export type AmountReading = { ok: true; value: number } | { ok: false; error: string };

/**
 * Reads an amount typed on the shift screens: blanks (grouping ones included) are removed, the first
 * "," becomes ".", an empty text reads as 0. A text that gives no number, or an amount above the
 * ceiling, is refused with a French message rather than sent.
 */
export function readAmount(text: string | null | undefined): AmountReading {
  if (isBlankText(text)) return { ok: true, value: 0 };
  const value = readTypedNumber(text);
  if (value === null) return { ok: false, error: INVALID_AMOUNT_MESSAGE };
  if (Math.abs(value) > AMOUNT_CEILING) return { ok: false, error: AMOUNT_TOO_LARGE_MESSAGE };
  return { ok: true, value };
}
