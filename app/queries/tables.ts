/**
 * The billiard tables of a store, its waiting queue and its bookings: the loads, keyed by the store
 * (and the day for bookings), and the writes the tables screen, its column and the table editor send.
 */
import type { WriteKey } from "@/queries/core";
import { serverQuery } from "@/queries/core";
import { getOrder } from "@/services/api/orderService";
import { listOpenOrders, listQueue, listReservations, listTables } from "@/services/api/poolTableService";

export {
  addToQueue,
  cancelTableSession,
  createReservation,
  deactivateTable,
  type LinkQueueOrderBody,
  linkQueueOrder,
  listReservations,
  type OpenOrderSummary,
  type QueueEntryInput,
  type ReservationInput,
  resolveQueueEntry,
  resolveReservation,
  type StartSessionBody,
  seatQueueEntry,
  startReservation,
  startTableSession,
  stopTableSession,
  type TableInput,
  upsertTable,
} from "@/services/api/poolTableService";

/** Everything the tables of a store hold: a write to one of them refreshes all of it. */
export const tablesOfStore = (storeId: string) => ["tables", storeId] as const;

/** The store's tables, with their running sessions. */
export const tablesQuery = (storeId: string) =>
  serverQuery(["tables", storeId, "list"], () => listTables(storeId));

/** The store's waiting queue. */
export const queueQuery = (storeId: string) =>
  serverQuery(["tables", storeId, "queue"], () => listQueue(storeId));

/** The store's bookings of one day (`YYYY-MM-DD`). */
export const reservationsQuery = (storeId: string, date: string) =>
  serverQuery(["tables", storeId, "reservations", date], () => listReservations(storeId, date));

/** The store's open orders, for the order picker. */
export const openOrdersQuery = (storeId: string) =>
  serverQuery(["tables", storeId, "open-orders"], () => listOpenOrders(storeId));

/** The order linked to a waiting customer, read as the seat is pressed. */
export const readLinkedOrder = getOrder;

/** The keys of the tables' writes, by target and kind. */
export const tableWrites = {
  start: (tableId: string): WriteKey => ["table", tableId, "start"],
  stop: (sessionId: string): WriteKey => ["tableSession", sessionId, "stop"],
  cancel: (tableId: string): WriteKey => ["table", tableId, "cancel"],
  save: (tableId: string | null): WriteKey => ["table", tableId ?? "new", "save"],
  deactivate: (tableId: string): WriteKey => ["table", tableId, "deactivate"],
  seat: (entryId: string): WriteKey => ["queueEntry", entryId, "seat"],
  link: (entryId: string): WriteKey => ["queueEntry", entryId, "order"],
  remove: (entryId: string): WriteKey => ["queueEntry", entryId, "remove"],
  addToQueue: (storeId: string): WriteKey => ["queueEntry", "new", storeId, "create"],
  book: (storeId: string): WriteKey => ["reservation", "new", storeId, "create"],
  startBooking: (reservationId: string): WriteKey => ["reservation", reservationId, "start"],
  resolveBooking: (reservationId: string): WriteKey => ["reservation", reservationId, "resolve"],
};
