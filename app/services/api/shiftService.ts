import { api } from "@/services/api/api";
import { dataOf } from "@/services/api/dataEnvelope";
import type { PaymentMethod } from "@/services/api/orderService";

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

export const CASH_MOVEMENT_LABELS: Record<CashMovementType, string> = {
  IN: "↓ Entrée",
  OUT: "↑ Sortie",
};

export interface CashMovement {
  id: string;
  type: CashMovementType;
  amount: number;
  reason: string;
  createdAt: string;
}

/** A registered till; the till reads only `id` and `name`. */
export interface Device {
  id: string;
  name: string;
  [key: string]: unknown;
}

export interface OpenShiftBody {
  deviceId: string;
  storeId: string;
  openingCash: number;
}

export interface ShiftFilter {
  storeId?: string;
  status?: ShiftStatus;
  dateFrom?: Date | string;
  dateTo?: Date | string;
}

export interface CashMovementBody {
  type: CashMovementType;
  amount: number;
  reason: string;
}

export interface RegisterDeviceBody {
  deviceKey: string;
  storeId: string;
  name: string;
}

export function isOpenShift(shift: Shift | null | undefined): shift is Shift {
  return !!shift && shift.status === "OPEN";
}

export function getActiveShift(deviceId: string): Promise<Shift | null> {
  return dataOf<Shift | null>(api.get("/shifts/active", { deviceId })).then((shift) => shift ?? null);
}

export function openShift(body: OpenShiftBody): Promise<Shift> {
  const { deviceId, storeId, openingCash } = body;
  return dataOf<Shift>(api.post("/shifts", { deviceId, storeId, openingCash }));
}

export function closeShift(shiftId: string, closingCash: number): Promise<Shift> {
  return dataOf<Shift>(api.patch(`/shifts/${shiftId}/close`, { closingCash }));
}

export function getShiftStats(shiftId: string): Promise<ShiftStats> {
  return dataOf<ShiftStats>(api.get(`/shifts/${shiftId}/stats`));
}

function isoText(value: Date | string): string {
  return value instanceof Date ? value.toISOString() : value;
}

/** Only the filter keys that are set are sent; with none set the request has no query at all. */
export function listShifts(filter?: ShiftFilter): Promise<Shift[]> {
  const query: Record<string, string> = {};
  if (filter?.storeId) query.storeId = filter.storeId;
  if (filter?.status) query.status = filter.status;
  if (filter?.dateFrom) query.dateFrom = isoText(filter.dateFrom);
  if (filter?.dateTo) query.dateTo = isoText(filter.dateTo);
  const params = Object.keys(query).length > 0 ? query : undefined;
  return dataOf<Shift[]>(api.get("/shifts", params)).then((list) => list ?? []);
}

export function createCashMovement(shiftId: string, body: CashMovementBody): Promise<CashMovement> {
  const { type, amount, reason } = body;
  return dataOf<CashMovement>(api.post(`/shifts/${shiftId}/movements`, { type, amount, reason }));
}

export function listShiftMovements(shiftId: string): Promise<CashMovement[]> {
  return dataOf<CashMovement[]>(api.get(`/shifts/${shiftId}/movements`)).then((list) => list ?? []);
}

export function registerDevice(body: RegisterDeviceBody): Promise<Device> {
  const { deviceKey, storeId, name } = body;
  return dataOf<Device>(api.post("/devices/register", { deviceKey, storeId, name }));
}

export function listDevices(storeId?: string): Promise<Device[]> {
  return dataOf<Device[]>(api.get("/devices", storeId ? { storeId } : undefined)).then((list) => list ?? []);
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

export const INVALID_AMOUNT_MESSAGE = "Montant invalide : saisissez un nombre, par exemple 50000 ou 2,5.";

export type AmountReading = { ok: true; value: number } | { ok: false; error: string };

/**
 * Reads an amount typed on the shift screens: the first "," becomes ".", an empty text reads as 0,
 * and a text that gives no number is refused with a French message rather than sent as nothing.
 */
export function readAmount(text: string | null | undefined): AmountReading {
  const normalised = (text ?? "").replace(",", ".").trim();
  if (normalised === "") return { ok: true, value: 0 };
  const value = Number(normalised);
  if (!Number.isFinite(value)) return { ok: false, error: INVALID_AMOUNT_MESSAGE };
  return { ok: true, value };
}
