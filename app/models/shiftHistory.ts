/**
 * Rules of the shift history: the cashiers found in a list, the dates and times as the cards write
 * them, the difference badges, and the detail's cash figures worked out from what was loaded.
 */
import { PAYMENT_METHOD_LABELS } from "@/i18n/labels";
import type { PaymentMethod } from "@/models/sale";
import type { CashMovement, Shift, ShiftStats, ShiftStatus } from "@/models/shift";
import { expectedCash, formatShiftAmount } from "@/models/shift";
import { colors } from "@/theme/colors";

export type ShiftStatusFilter = "all" | ShiftStatus;

export const SHIFT_STATUS_FILTERS: readonly { value: ShiftStatusFilter; label: string; colour: string }[] = [
  { value: "all", label: "Tous", colour: colors.palette.gray500 },
  { value: "OPEN", label: "Ouverts", colour: colors.palette.green600 },
  { value: "CLOSED", label: "Fermés", colour: colors.palette.gray500 },
];

export interface Cashier {
  id: string;
  fullName: string;
}

/** The distinct openers of the loaded shifts, in the order in which they first occur. */
export function cashiersOf(shifts: readonly Shift[]): Cashier[] {
  const seen = new Map<string, Cashier>();
  for (const shift of shifts) {
    const opener = shift.openedBy;
    if (opener && !seen.has(opener.id)) seen.set(opener.id, { id: opener.id, fullName: opener.fullName });
  }
  return [...seen.values()];
}

export function shiftsOfCashier(shifts: readonly Shift[], cashierId: string | null): Shift[] {
  if (!cashierId) return [...shifts];
  return shifts.filter((shift) => shift.openedBy?.id === cashierId);
}

const dateFormat = new Intl.DateTimeFormat("fr-FR", { day: "2-digit", month: "short", year: "numeric" });
const timeFormat = new Intl.DateTimeFormat("fr-FR", { hour: "2-digit", minute: "2-digit" });

function dateOf(iso: string | undefined): Date | null {
  if (!iso) return null;
  const at = new Date(iso);
  return Number.isNaN(at.getTime()) ? null : at;
}

/** "05 déc. 2026". */
export function shiftDate(iso: string | undefined): string {
  const at = dateOf(iso);
  return at ? dateFormat.format(at) : "";
}

/** "09:05". */
export function shiftTime(iso: string | undefined): string {
  const at = dateOf(iso);
  return at ? timeFormat.format(at) : "";
}

/** "Depuis 08:00" for an open shift, else "08:00 – 22:00". */
export function shiftHours(shift: Shift, openPrefix = "Depuis "): string {
  if (shift.status === "OPEN") return `${openPrefix}${shiftTime(shift.openedAt)}`;
  return `${shiftTime(shift.openedAt)} – ${shiftTime(shift.closedAt)}`;
}

/** A difference: "0 ✓" when exactly 0, else the amount with "+" when above 0. */
export function differenceText(difference: number): string {
  if (difference === 0) return "0 ✓";
  return `${difference > 0 ? "+" : ""}${formatShiftAmount(difference)}`;
}

export function differenceColours(difference: number): { text: string; background: string } {
  return difference === 0
    ? { text: colors.palette.green600, background: colors.palette.green50 }
    : { text: colors.palette.red600, background: colors.palette.red50 };
}

/** What the detail loaded for its shift: both answers, or the failure of either. */
export type ShiftDetailLoad =
  | { state: "loading" }
  | { state: "loaded"; stats: ShiftStats; movements: CashMovement[] }
  | { state: "failed" };

export interface ShiftDetailFigures {
  totalIn: number;
  totalOut: number;
  /** Null when the figures or the movements could not be loaded: the drawer is not known then. */
  expected: number | null;
  /** Null with no counted cash, or when the expected cash is not known. */
  difference: number | null;
}

/**
 * The detail's cash figures: the expected cash from the float, the cash sales and the movements,
 * and the counted cash less it. Neither is worked out from missing data: a failed load leaves them
 * unknown rather than passing the float off as the drawer.
 */
export function shiftDetailFigures(shift: Shift, load: ShiftDetailLoad): ShiftDetailFigures {
  if (load.state !== "loaded") return { totalIn: 0, totalOut: 0, expected: null, difference: null };
  let totalIn = 0;
  let totalOut = 0;
  for (const movement of load.movements) {
    if (movement.type === "IN") totalIn += movement.amount;
    else if (movement.type === "OUT") totalOut += movement.amount;
  }
  const expected = expectedCash(shift.openingCash, load.stats, load.movements);
  const counted = shift.closingCash;
  const difference = typeof counted === "number" && Number.isFinite(counted) ? counted - expected : null;
  return { totalIn, totalOut, expected, difference };
}

export function methodLabel(method: string): string {
  return PAYMENT_METHOD_LABELS[method as PaymentMethod] ?? method;
}
