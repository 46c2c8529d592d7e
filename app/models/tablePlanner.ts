/**
 * Which table frees up for whom and when: the waiting queue, the day's reservations and each
 * table's next free hour, computed from the records alone. Pure: every run starts afresh.
 * Instants are ms since the epoch on the server-corrected clock; durations are ms.
 */
import type { QueueEntry, Reservation, Table } from "@/models/tables";

export const DEFAULT_PLAY_MINUTES = 60;
export const AVAILABILITY_WINDOW_MS = 3_600_000;
const MINUTE_MS = 60_000;

export interface SlotAssignment {
  tableId: string;
  tableName: string;
  availableAtMs: number;
  /** False for a reservation that cannot start at its booked time (then the next realistic start). */
  fits: boolean;
}

export interface TableAvailability {
  name: string;
  nextFreeAtMs: number;
}

export interface TablePlanResult {
  /** One element per queue entry, in queue order; null when there is no table at all. */
  queueAssignments: (SlotAssignment | null)[];
  /** By reservation id; null when there is no table. A reservation with an unreadable time is absent. */
  reservationAssignments: Map<string, SlotAssignment | null>;
  /** By table id, in server order. */
  tableAvailability: Map<string, TableAvailability>;
}

interface Interval {
  start: number;
  end: number;
}

interface TablePlan {
  id: string;
  name: string;
  initialFree: number;
  busy: Interval[];
}

interface Commitment {
  kind: "queue" | "reservation";
  id: string;
  index: number;
  committedAtMs: number;
  desiredMs: number;
  durationMs: number;
}

/** Minutes as planned: missing, null, 0, negative or unreadable counts as the default hour. */
export function playMinutes(minutes: number | null | undefined): number {
  return typeof minutes === "number" && Number.isFinite(minutes) && minutes > 0
    ? minutes
    : DEFAULT_PLAY_MINUTES;
}

function instant(iso: string | null | undefined): number {
  if (typeof iso !== "string" || iso.trim() === "") return Number.NaN;
  return Date.parse(iso);
}

/** The earliest instant, not before `start`, at which `duration` fits between the booked intervals. */
export function fitGap(start: number, busy: readonly Interval[], duration: number): number {
  let s = start;
  for (const interval of busy) {
    if (s + duration <= interval.start) break;
    if (s < interval.end) s = interval.end;
  }
  return s;
}

function earliestSlot(
  plans: TablePlan[],
  from: number,
  duration: number,
): { plan: TablePlan; at: number } | null {
  let best: { plan: TablePlan; at: number } | null = null;
  for (const plan of plans) {
    const at = fitGap(Math.max(plan.initialFree, from), plan.busy, duration);
    if (!best || at < best.at) best = { plan, at };
  }
  return best;
}

function book(plan: TablePlan, start: number, duration: number): void {
  plan.busy.push({ start, end: start + duration });
  // Stable: an interval booked later with the same start goes after the earlier one.
  plan.busy.sort((a, b) => a.start - b.start);
}

function buildPlans(tables: readonly Table[], nowMs: number): TablePlan[] {
  return tables.map((table) => {
    const session = table.sessions?.[0];
    let initialFree = nowMs;
    if (session) {
      const started = instant(session.startedAt);
      // A start that cannot be read gives no estimate: the table counts as freeing now.
      if (Number.isFinite(started))
        initialFree = started + playMinutes(session.expectedDurationMinutes) * MINUTE_MS;
    }
    return { id: table.id, name: table.name, initialFree, busy: [] };
  });
}

function byCommitment(a: Commitment, b: Commitment): number {
  // An unreadable creation time sorts last; equal keys keep their order (the sort is stable).
  const ka = Number.isFinite(a.committedAtMs) ? a.committedAtMs : Number.POSITIVE_INFINITY;
  const kb = Number.isFinite(b.committedAtMs) ? b.committedAtMs : Number.POSITIVE_INFINITY;
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

export function planTableSlots(
  tables: readonly Table[],
  queue: readonly QueueEntry[],
  reservations: readonly Reservation[],
  nowMs: number,
): TablePlanResult {
  const plans = buildPlans(tables, nowMs);
  const commitments: Commitment[] = [];
  queue.forEach((entry, index) => {
    commitments.push({
      kind: "queue",
      id: entry.id,
      index,
      committedAtMs: instant(entry.createdAt),
      desiredMs: Number.NaN,
      durationMs: playMinutes(entry.expectedDurationMinutes) * MINUTE_MS,
    });
  });
  for (const reservation of reservations) {
    const desiredMs = instant(reservation.reservedFor);
    // A booking whose time cannot be read commits to nothing.
    if (!Number.isFinite(desiredMs)) continue;
    commitments.push({
      kind: "reservation",
      id: reservation.id,
      index: -1,
      committedAtMs: instant(reservation.createdAt),
      desiredMs,
      durationMs: playMinutes(reservation.expectedDurationMinutes) * MINUTE_MS,
    });
  }
  commitments.sort(byCommitment);

  const queueAssignments: (SlotAssignment | null)[] = queue.map(() => null);
  const reservationAssignments = new Map<string, SlotAssignment | null>();

  for (const c of commitments) {
    if (c.kind === "queue") {
      const slot = earliestSlot(plans, nowMs, c.durationMs);
      if (!slot) continue;
      queueAssignments[c.index] = {
        tableId: slot.plan.id,
        tableName: slot.plan.name,
        availableAtMs: slot.at,
        fits: true,
      };
      book(slot.plan, slot.at, c.durationMs);
      continue;
    }
    let winner: { plan: TablePlan; firstGap: number } | null = null;
    for (const plan of plans) {
      if (plan.initialFree > c.desiredMs) continue;
      if (fitGap(c.desiredMs, plan.busy, c.durationMs) !== c.desiredMs) continue;
      const firstGap = fitGap(plan.initialFree, plan.busy, c.durationMs);
      if (!winner || firstGap > winner.firstGap) winner = { plan, firstGap };
    }
    if (winner) {
      reservationAssignments.set(c.id, {
        tableId: winner.plan.id,
        tableName: winner.plan.name,
        availableAtMs: c.desiredMs,
        fits: true,
      });
      book(winner.plan, c.desiredMs, c.durationMs);
      continue;
    }
    const slot = earliestSlot(plans, Math.max(nowMs, c.desiredMs), c.durationMs);
    if (!slot) {
      reservationAssignments.set(c.id, null);
      continue;
    }
    reservationAssignments.set(c.id, {
      tableId: slot.plan.id,
      tableName: slot.plan.name,
      availableAtMs: slot.at,
      fits: false,
    });
    book(slot.plan, slot.at, c.durationMs);
  }

  const tableAvailability = new Map<string, TableAvailability>();
  for (const plan of plans) {
    tableAvailability.set(plan.id, {
      name: plan.name,
      nextFreeAtMs: fitGap(Math.max(plan.initialFree, nowMs), plan.busy, AVAILABILITY_WINDOW_MS),
    });
  }
  return { queueAssignments, reservationAssignments, tableAvailability };
}

export const DRAFT_RESERVATION_ID = "__draft__";

/**
 * The slot a new booking would get, placed after every commitment made before now, or null when
 * there is no table (or the wanted start cannot be read).
 */
export function checkDraftReservation(
  wantedStartIso: string,
  wantedMinutes: number,
  tables: readonly Table[],
  queue: readonly QueueEntry[],
  todaysPending: readonly Reservation[],
  nowMs: number,
): SlotAssignment | null {
  const draft: Reservation = {
    id: DRAFT_RESERVATION_ID,
    storeId: "",
    name: "",
    reservedFor: wantedStartIso,
    status: "PENDING",
    expectedDurationMinutes: wantedMinutes,
    createdAt: new Date(nowMs).toISOString(),
  };
  const plan = planTableSlots(tables, queue, [...todaysPending, draft], nowMs);
  return plan.reservationAssignments.get(DRAFT_RESERVATION_ID) ?? null;
}
