import { api } from "@/services/api/api";
import { checked, dataOf } from "@/services/api/dataEnvelope";

export interface PriceTier {
  hours: number;
  totalPrice: number;
}

export type TableSessionStatus = "RUNNING" | (string & {});

export interface TableSession {
  id: string;
  status: TableSessionStatus;
  startedAt: string;
  expectedDurationMinutes?: number;
  orderId?: string;
  order?: { customerName?: string; [key: string]: unknown };
}

export interface Table {
  id: string;
  name: string;
  tiers: PriceTier[];
  /** The running session first; empty or absent when the table is free. */
  sessions?: TableSession[];
}

export type QueueEntryStatus = "SEATED" | "CANCELLED";

export interface QueueEntry {
  id: string;
  name: string;
  phone?: string;
  partySize?: number;
  note?: string;
  expectedDurationMinutes: number;
  createdAt: string;
  orderId?: string;
  order?: { id: string; reference: string; total: number };
}

export type ReservationStatus = "PENDING" | "ARRIVED" | "CANCELLED" | "NO_SHOW";

export const RESERVATION_STATUS_LABELS: Record<ReservationStatus, string> = {
  PENDING: "À venir",
  ARRIVED: "Arrivé(e)",
  CANCELLED: "Annulée",
  NO_SHOW: "Absent(e)",
};

export interface Reservation {
  id: string;
  storeId: string;
  name: string;
  phone?: string;
  partySize?: number;
  reservedFor: string;
  status: ReservationStatus;
  note?: string;
  expectedDurationMinutes: number;
  createdAt: string;
}

export interface OpenOrderSummary {
  id: string;
  reference: string;
  customerName: string;
  total: number;
}

export interface SessionStopResult {
  billedPrice?: number;
  orderId: string;
}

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

/** A party size as typed: blank is left out, letters travel as null, " 4 " as 4. */
export type PartySizeInput = number | string | null | undefined;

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

export function isTableOccupied(table: Pick<Table, "sessions">): boolean {
  return (table.sessions?.length ?? 0) > 0;
}

function partySizeValue(value: PartySizeInput): number | null | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  const text = value.trim();
  if (text === "") return undefined;
  const parsed = Number(text);
  return Number.isFinite(parsed) ? parsed : null;
}

function blankToAbsent(value: string | undefined): string | undefined {
  return value === undefined || value.trim() === "" ? undefined : value;
}

export function listTables(storeId: string): Promise<Table[]> {
  return dataOf<Table[]>(api.get("/tables", { storeId })).then((list) => list ?? []);
}

export function upsertTable(table: TableInput): Promise<unknown> {
  const { id, storeId, name, tiers } = table;
  return dataOf<unknown>(api.post("/tables", { id, storeId, name, tiers }));
}

export function deactivateTable(tableId: string): Promise<void> {
  return checked(api.delete(`/tables/${tableId}`));
}

export function startTableSession(tableId: string, body?: StartSessionBody): Promise<unknown> {
  return dataOf<unknown>(api.post(`/tables/${tableId}/sessions/start`, body ?? {}));
}

export function stopTableSession(sessionId: string): Promise<SessionStopResult> {
  return dataOf<SessionStopResult>(api.post(`/tables/sessions/${sessionId}/stop`, {}));
}

export function cancelTableSession(sessionId: string): Promise<unknown> {
  return dataOf<unknown>(api.post(`/tables/sessions/${sessionId}/cancel`, {}));
}

export function listOpenOrders(storeId: string): Promise<OpenOrderSummary[]> {
  return dataOf<OpenOrderSummary[]>(api.get("/tables/open-orders", { storeId })).then((list) => list ?? []);
}

export function listQueue(storeId: string): Promise<QueueEntry[]> {
  return dataOf<QueueEntry[]>(api.get("/tables/queue", { storeId })).then((list) => list ?? []);
}

export function addToQueue(entry: QueueEntryInput): Promise<unknown> {
  return dataOf<unknown>(
    api.post("/tables/queue", {
      storeId: entry.storeId,
      name: entry.name,
      phone: blankToAbsent(entry.phone),
      partySize: partySizeValue(entry.partySize),
      note: blankToAbsent(entry.note),
      expectedDurationMinutes: entry.expectedDurationMinutes,
    }),
  );
}

export function resolveQueueEntry(entryId: string, status: QueueEntryStatus): Promise<unknown> {
  return dataOf<unknown>(api.post(`/tables/queue/${entryId}/resolve`, { status }));
}

export function linkQueueOrder(entryId: string, body?: LinkQueueOrderBody): Promise<unknown> {
  return dataOf<unknown>(api.post(`/tables/queue/${entryId}/order`, body ?? {}));
}

export function listReservations(storeId: string, date: string): Promise<Reservation[]> {
  return dataOf<Reservation[]>(api.get("/tables/reservations", { storeId, date })).then((list) => list ?? []);
}

export function createReservation(reservation: ReservationInput): Promise<unknown> {
  return dataOf<unknown>(
    api.post("/tables/reservations", {
      storeId: reservation.storeId,
      name: reservation.name,
      phone: blankToAbsent(reservation.phone),
      partySize: partySizeValue(reservation.partySize),
      reservedFor: reservation.reservedFor,
      note: blankToAbsent(reservation.note),
      expectedDurationMinutes: reservation.expectedDurationMinutes,
    }),
  );
}

export function resolveReservation(
  reservationId: string,
  status: Exclude<ReservationStatus, "PENDING">,
): Promise<unknown> {
  return dataOf<unknown>(api.post(`/tables/reservations/${reservationId}/resolve`, { status }));
}
