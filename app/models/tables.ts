/** Billiard tables, their price tiers and sessions, the waiting queue and reservations. */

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

/** A party size as typed: blank is left out, letters travel as null, " 4 " as 4. */
export type PartySizeInput = number | string | null | undefined;

export function isTableOccupied(table: Pick<Table, "sessions">): boolean {
  return (table.sessions?.length ?? 0) > 0;
}

/** A typed party size as sent: blank is left out, letters travel as null, " 4 " as 4. */
export function partySizeValue(value: PartySizeInput): number | null | undefined {
  if (value === undefined || value === null) return undefined;
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  const text = value.trim();
  if (text === "") return undefined;
  const parsed = Number(text);
  return Number.isFinite(parsed) ? parsed : null;
}

/**
 * Whether an order can still take a table's time, by the rule a session start applies: it is
 * unpaid and not cancelled. A served order still unpaid (DELIVERED) takes it.
 */
export function orderTakesTable(order: { paymentStatus?: unknown; status?: unknown }): boolean {
  return order.paymentStatus === "UNPAID" && order.status !== "CANCELLED";
}
