/**
 * The shifts' server data: the active shift, its figures and movements, the shift history, and the
 * writes of the till's drawer. Screens reach the shift service only through here.
 */
import type { IntentKey } from "@/models/intentKey";
import type { CashMovementBody, OpenShiftBody, ShiftFilter } from "@/services/api/shiftService";
import {
  closeShift,
  createCashMovement,
  getActiveShift,
  getShiftStats,
  listShiftMovements,
  listShifts,
  openShift,
} from "@/services/api/shiftService";
import { getMyStores } from "@/services/api/storeService";
import { serverQuery } from "./core";

export type { CashMovementBody, ShiftFilter } from "@/services/api/shiftService";

/** The open shift of a device, null when it has none. */
export const activeShiftQuery = (deviceId: string) =>
  serverQuery(["shifts", "active", deviceId], () => getActiveShift(deviceId));

/** The sales figures and the cash movements of a shift, asked together: both or neither. */
export const shiftSummaryQuery = (shiftId: string) =>
  serverQuery(["shifts", shiftId, "summary"], () =>
    Promise.all([getShiftStats(shiftId), listShiftMovements(shiftId)]).then(([stats, movements]) => ({
      stats,
      movements,
    })),
  );

/** The shifts of a filter (the history's list). */
export const shiftsQuery = (filter: ShiftFilter) =>
  serverQuery(
    [
      "shifts",
      "list",
      filter.storeId ?? null,
      filter.status ?? null,
      filter.dateFrom ?? null,
      filter.dateTo ?? null,
    ],
    () => listShifts(filter),
  );

/** The stores of the signed-in user (the till's store choice, the history's). */
export const myStoresQuery = () => serverQuery(["stores", "mine"], () => getMyStores());

/** The writes of the drawer. */
export const shiftWrites = {
  open: (body: OpenShiftBody, key: IntentKey) => openShift(body, key),
  close: (shiftId: string, closingCash: number, key: IntentKey) => closeShift(shiftId, closingCash, key),
  addMovement: (shiftId: string, body: CashMovementBody, key: IntentKey) =>
    createCashMovement(shiftId, body, key),
  readActive: getActiveShift,
};
