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
