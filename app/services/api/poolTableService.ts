/** Tables, queue and reservation endpoints (answers under the body's `data`). */
import { type IntentKey, keyHeader } from "@/models/intentKey";
import {
  type OpenOrderSummary,
  type PartySizeInput,
  type PriceTier,
  partySizeValue,
  type QueueEntry,
  type QueueEntryStatus,
  type Reservation,
  type ReservationStatus,
  type SessionStopResult,
  type Table,
} from "@/models/tables";
import { api, apiPath, endpoint } from "@/services/api/api";

export {
  isTableOccupied,
  type OpenOrderSummary,
  type PartySizeInput,
  type PriceTier,
  type QueueEntry,
  type QueueEntryStatus,
  type Reservation,
  type ReservationStatus,
  type SessionStopResult,
  type Table,
  type TableSession,
  type TableSessionStatus,
} from "@/models/tables";

export interface TableInput {
  id?: string;
  storeId: string;
  name: string;
  tiers: PriceTier[];
}

export interface StartSessionBody {
  orderId?: string;
  shiftId?: string;
  deviceId?: string;
  customerName?: string;
  expectedDurationMinutes?: number;
}

export interface QueueEntryInput {
  storeId: string;
  name: string;
  phone?: string;
  partySize?: PartySizeInput;
  note?: string;
  expectedDurationMinutes: number;
}

export interface ReservationInput {
  storeId: string;
  name: string;
  phone?: string;
  partySize?: PartySizeInput;
  reservedFor: string;
  note?: string;
  expectedDurationMinutes: number;
}

export interface LinkQueueOrderBody {
  orderId?: string;
  deviceId?: string;
  shiftId?: string;
}

function blankToAbsent(value: string | undefined): string | undefined {
  return value === undefined || value.trim() === "" ? undefined : value;
}

export function listTables(storeId: string): Promise<Table[]> {
  return endpoint<Table[]>(api.get(apiPath`/tables`, { storeId })).then((list) => list ?? []);
}

export function upsertTable(table: TableInput, key: IntentKey): Promise<unknown> {
  const { id, storeId, name, tiers } = table;
  return endpoint<unknown>(api.post(apiPath`/tables`, { id, storeId, name, tiers }, keyHeader(key)));
}

export function deactivateTable(tableId: string): Promise<void> {
  return endpoint(api.delete(apiPath`/tables/${tableId}`), "none");
}

export function startTableSession(
  tableId: string,
  body: StartSessionBody | undefined,
  key: IntentKey,
): Promise<unknown> {
  return endpoint<unknown>(api.post(apiPath`/tables/${tableId}/sessions/start`, body ?? {}, keyHeader(key)));
}

/**
 * Seats a queue entry at a table: the table starts and the entry is seated in one write, so a party
 * is seated once (an entry seated or cancelled since is refused, and nothing starts). Answers what
 * a start answers.
 */
export function seatQueueEntry(
  entryId: string,
  tableId: string,
  body: StartSessionBody | undefined,
  key: IntentKey,
): Promise<unknown> {
  return endpoint<unknown>(
    api.post(apiPath`/tables/queue/${entryId}/seat`, { ...(body ?? {}), tableId }, keyHeader(key)),
  );
}

/** Starts a reservation at a table, in one write as `seatQueueEntry`. */
export function startReservation(
  reservationId: string,
  tableId: string,
  body: StartSessionBody | undefined,
  key: IntentKey,
): Promise<unknown> {
  return endpoint<unknown>(
    api.post(
      apiPath`/tables/reservations/${reservationId}/start`,
      { ...(body ?? {}), tableId },
      keyHeader(key),
    ),
  );
}

export function stopTableSession(sessionId: string): Promise<SessionStopResult> {
  return endpoint<SessionStopResult>(api.post(apiPath`/tables/sessions/${sessionId}/stop`, {}));
}

export function cancelTableSession(sessionId: string): Promise<unknown> {
  return endpoint<unknown>(api.post(apiPath`/tables/sessions/${sessionId}/cancel`, {}));
}

export function listOpenOrders(storeId: string): Promise<OpenOrderSummary[]> {
  return endpoint<OpenOrderSummary[]>(api.get(apiPath`/tables/open-orders`, { storeId })).then(
    (list) => list ?? [],
  );
}

export function listQueue(storeId: string): Promise<QueueEntry[]> {
  return endpoint<QueueEntry[]>(api.get(apiPath`/tables/queue`, { storeId })).then((list) => list ?? []);
}

export function addToQueue(entry: QueueEntryInput, key: IntentKey): Promise<unknown> {
  return endpoint<unknown>(
    api.post(
      apiPath`/tables/queue`,
      {
        storeId: entry.storeId,
        name: entry.name,
        phone: blankToAbsent(entry.phone),
        partySize: partySizeValue(entry.partySize),
        note: blankToAbsent(entry.note),
        expectedDurationMinutes: entry.expectedDurationMinutes,
      },
      keyHeader(key),
    ),
  );
}

export function resolveQueueEntry(entryId: string, status: QueueEntryStatus): Promise<unknown> {
  return endpoint<unknown>(api.post(apiPath`/tables/queue/${entryId}/resolve`, { status }));
}

export function linkQueueOrder(entryId: string, body?: LinkQueueOrderBody): Promise<unknown> {
  return endpoint<unknown>(api.post(apiPath`/tables/queue/${entryId}/order`, body ?? {}));
}

export function listReservations(storeId: string, date: string): Promise<Reservation[]> {
  return endpoint<Reservation[]>(api.get(apiPath`/tables/reservations`, { storeId, date })).then(
    (list) => list ?? [],
  );
}

export function createReservation(reservation: ReservationInput, key: IntentKey): Promise<unknown> {
  return endpoint<unknown>(
    api.post(
      apiPath`/tables/reservations`,
      {
        storeId: reservation.storeId,
        name: reservation.name,
        phone: blankToAbsent(reservation.phone),
        partySize: partySizeValue(reservation.partySize),
        reservedFor: reservation.reservedFor,
        note: blankToAbsent(reservation.note),
        expectedDurationMinutes: reservation.expectedDurationMinutes,
      },
      keyHeader(key),
    ),
  );
}

export function resolveReservation(
  reservationId: string,
  status: Exclude<ReservationStatus, "PENDING">,
): Promise<unknown> {
  return endpoint<unknown>(api.post(apiPath`/tables/reservations/${reservationId}/resolve`, { status }));
}
