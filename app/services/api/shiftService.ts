/** Shift and device endpoints (answers under the body's `data`). */
import type { Device } from "@/models/device";
import { type IntentKey, keyHeader } from "@/models/intentKey";
import type { CashMovement, CashMovementType, Shift, ShiftStats, ShiftStatus } from "@/models/shift";
import { api, apiPath, endpoint } from "@/services/api/api";

export type { Device } from "@/models/device";
export {
  AMOUNT_CEILING,
  AMOUNT_TOO_LARGE_MESSAGE,
  type AmountReading,
  type CashMovement,
  type CashMovementType,
  expectedCash,
  formatDifference,
  formatShiftAmount,
  INVALID_AMOUNT_MESSAGE,
  isOpenShift,
  readAmount,
  type Shift,
  type ShiftStats,
  type ShiftStatus,
} from "@/models/shift";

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

export function getActiveShift(deviceId: string): Promise<Shift | null> {
  return endpoint<Shift | null>(api.get(apiPath`/shifts/active`, { deviceId })).then(
    (shift) => shift ?? null,
  );
}

/** POST /shifts with the opening's key: opened once per key. */
export function openShift(body: OpenShiftBody, key: IntentKey): Promise<Shift> {
  const { deviceId, storeId, openingCash } = body;
  return endpoint<Shift>(api.post(apiPath`/shifts`, { deviceId, storeId, openingCash }, keyHeader(key)));
}

/** PATCH /shifts/{id}/close with the closing's key: closed once per key. */
export function closeShift(shiftId: string, closingCash: number, key: IntentKey): Promise<Shift> {
  return endpoint<Shift>(api.patch(apiPath`/shifts/${shiftId}/close`, { closingCash }, keyHeader(key)));
}

export function getShiftStats(shiftId: string): Promise<ShiftStats> {
  return endpoint<ShiftStats>(api.get(apiPath`/shifts/${shiftId}/stats`));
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
  return endpoint<Shift[]>(api.get(apiPath`/shifts`, params)).then((list) => list ?? []);
}

/** POST /shifts/{id}/movements with the movement sheet's key. */
export function createCashMovement(
  shiftId: string,
  body: CashMovementBody,
  key: IntentKey,
): Promise<CashMovement> {
  const { type, amount, reason } = body;
  return endpoint<CashMovement>(
    api.post(apiPath`/shifts/${shiftId}/movements`, { type, amount, reason }, keyHeader(key)),
  );
}

export function listShiftMovements(shiftId: string): Promise<CashMovement[]> {
  return endpoint<CashMovement[]>(api.get(apiPath`/shifts/${shiftId}/movements`)).then((list) => list ?? []);
}

export function registerDevice(body: RegisterDeviceBody): Promise<Device> {
  const { deviceKey, storeId, name } = body;
  return endpoint<Device>(api.post(apiPath`/devices/register`, { deviceKey, storeId, name }));
}

export function listDevices(storeId?: string): Promise<Device[]> {
  return endpoint<Device[]>(api.get(apiPath`/devices`, storeId ? { storeId } : undefined)).then(
    (list) => list ?? [],
  );
}
