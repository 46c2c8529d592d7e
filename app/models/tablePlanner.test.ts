import { describe, expect, it } from "vitest";
import type { QueueEntry, Reservation, Table } from "@/models/tables";
import { checkDraftReservation, planTableSlots, type SlotAssignment } from "./tablePlanner";

const NOW = Date.parse("2026-03-16T12:00:00.000Z");
const MIN = 60_000;
const at = (minutes: number) => new Date(NOW + minutes * MIN).toISOString();

/** A free table, or one whose session started `startedMin` minutes from now for `minutes`. */
function table(id: string, session?: { startedMin: number | string; minutes?: number | null }): Table {
  if (!session) return { id, name: id, tiers: [], sessions: [] };
  const startedAt = typeof session.startedMin === "string" ? session.startedMin : at(session.startedMin);
  return {
    id,
    name: id,
    tiers: [],
    sessions: [
      {
        id: `s-${id}`,
        status: "RUNNING",
        startedAt,
        expectedDurationMinutes: session.minutes ?? undefined,
      },
    ],
  };
}

function q(id: string, createdMin: number | string, minutes = 60): QueueEntry {
  return {
    id,
    name: id,
    expectedDurationMinutes: minutes,
    createdAt: typeof createdMin === "string" ? createdMin : at(createdMin),
  };
}

function r(id: string, createdMin: number, forMin: number | string, minutes = 60): Reservation {
  return {
    id,
    storeId: "s",
    name: id,
    reservedFor: typeof forMin === "string" ? forMin : at(forMin),
    status: "PENDING",
    expectedDurationMinutes: minutes,
    createdAt: at(createdMin),
  };
}

/** "table@minutes" for a fitting slot, "table@minutes!" for one that does not fit, null for none. */
function slot(a: SlotAssignment | null | undefined): string | null | undefined {
  if (a === undefined) return undefined;
  if (a === null) return null;
  return `${a.tableId}@${(a.availableAtMs - NOW) / MIN}${a.fits ? "" : "!"}`;
}

interface Case {
  name: string;
  tables: Table[];
  queue?: QueueEntry[];
  reservations?: Reservation[];
  queueSlots?: (string | null)[];
  reservationSlots?: Record<string, string | null | undefined>;
  /** Minutes from now of each table's next free hour. */
  nextFree?: Record<string, number>;
}

const cases: Case[] = [
  {
    name: "no tables: every assignment is null and there is no availability",
    tables: [],
    queue: [q("q1", -5)],
    reservations: [r("r1", -10, 30)],
    queueSlots: [null],
    reservationSlots: { r1: null },
    nextFree: {},
  },
  {
    name: "two free tables and one entry: the first in server order wins the tie",
    tables: [table("A"), table("B")],
    queue: [q("q1", -5)],
    queueSlots: ["A@0"],
    nextFree: { A: 60, B: 0 },
  },
  {
    name: "A busy 20 more minutes, B free, two entries: B now, then A when it frees",
    tables: [table("A", { startedMin: -40, minutes: 60 }), table("B")],
    queue: [q("q1", -10), q("q2", -5)],
    queueSlots: ["B@0", "A@20"],
  },
  {
    name: "a reservation takes the table whose first gap is latest; the queue gets the other",
    tables: [table("A"), table("B", { startedMin: -10, minutes: 60 })],
    queue: [q("q1", -5)],
    reservations: [r("r1", -30, 60)],
    queueSlots: ["A@0"],
    reservationSlots: { r1: "B@60" },
  },
  {
    name: "one table: R1 fits, the entry plays before it, R2 overlapping R1 is pushed after it",
    tables: [table("A")],
    queue: [q("q1", -20)],
    reservations: [r("r1", -30, 120), r("r2", -10, 150)],
    queueSlots: ["A@0"],
    reservationSlots: { r1: "A@120", r2: "A@180!" },
  },
  {
    name: "two bookings for the same time on one table: the first made fits, the second follows it",
    tables: [table("A")],
    reservations: [r("r1", -30, 60), r("r2", -20, 60)],
    reservationSlots: { r1: "A@60", r2: "A@120!" },
  },
  {
    name: "a pending booking whose time has passed gets no candidate and a slot at now",
    tables: [table("A"), table("B")],
    reservations: [r("r1", -120, -15)],
    reservationSlots: { r1: "A@0!" },
  },
  {
    name: "a session without a duration, with 0 or with a negative one is planned as one hour",
    tables: [
      table("A", { startedMin: -30, minutes: null }),
      table("B", { startedMin: -30, minutes: 0 }),
      table("C", { startedMin: -30, minutes: -15 }),
    ],
    nextFree: { A: 30, B: 30, C: 30 },
  },
  {
    name: "a session running over its time frees now",
    tables: [table("A", { startedMin: -90, minutes: 60 })],
    queue: [q("q1", -5)],
    queueSlots: ["A@0"],
    nextFree: { A: 60 },
  },
  {
    name: "an entry and a booking made at the same instant: the entry is placed first",
    tables: [table("A")],
    queue: [q("q1", -10)],
    reservations: [r("r1", -10, 30)],
    queueSlots: ["A@0"],
    reservationSlots: { r1: "A@60!" },
  },
  {
    name: "a booking 30 minutes away leaves less than an hour now; its end is the next free hour",
    tables: [table("A")],
    reservations: [r("r1", -10, 30)],
    reservationSlots: { r1: "A@30" },
    nextFree: { A: 90 },
  },
  {
    name: "a booking exactly an hour away leaves the table free now (the boundary fits)",
    tables: [table("A")],
    reservations: [r("r1", -10, 60)],
    reservationSlots: { r1: "A@60" },
    nextFree: { A: 0 },
  },
  {
    name: "a booking that starts exactly when a session ends fits on that table",
    tables: [table("A", { startedMin: -30, minutes: 60 })],
    reservations: [r("r1", -10, 30)],
    reservationSlots: { r1: "A@30" },
  },
  {
    name: "a booking one minute before a session ends does not fit and waits for the end",
    tables: [table("A", { startedMin: -30, minutes: 60 })],
    reservations: [r("r1", -10, 29)],
    reservationSlots: { r1: "A@30!" },
  },
  {
    name: "an entry fits exactly between two bookings; a longer one goes after them",
    tables: [table("A")],
    reservations: [r("r1", -60, 30), r("r2", -50, 150)],
    queue: [q("q1", -20, 60), q("q2", -10, 90)],
    reservationSlots: { r1: "A@30", r2: "A@150" },
    queueSlots: ["A@90", "A@210"],
  },
  {
    name: "a queue ahead of a booking pushes it off its time when the only table is taken",
    tables: [table("A")],
    queue: [q("q1", -30, 120)],
    reservations: [r("r1", -10, 60)],
    queueSlots: ["A@0"],
    reservationSlots: { r1: "A@120!" },
  },
  {
    name: "an unreadable creation time sorts last: the booking made earlier goes first",
    tables: [table("A")],
    queue: [q("q1", "hier")],
    reservations: [r("r1", -10, 0)],
    reservationSlots: { r1: "A@0" },
    queueSlots: ["A@60"],
  },
  {
    name: "a booking with an unreadable time commits to nothing",
    tables: [table("A")],
    queue: [q("q1", -5)],
    reservations: [r("r1", -10, "ce soir")],
    queueSlots: ["A@0"],
    reservationSlots: { r1: undefined },
    nextFree: { A: 60 },
  },
  {
    name: "an unreadable session start counts as free now",
    tables: [table("A", { startedMin: "?", minutes: 60 })],
    nextFree: { A: 0 },
  },
];

describe("planTableSlots", () => {
  it.each(cases)("$name", (c) => {
    const plan = planTableSlots(c.tables, c.queue ?? [], c.reservations ?? [], NOW);
    if (c.queueSlots) expect(plan.queueAssignments.map(slot)).toEqual(c.queueSlots);
    for (const [id, expected] of Object.entries(c.reservationSlots ?? {})) {
      expect(slot(plan.reservationAssignments.get(id)), id).toBe(expected);
    }
    if (c.nextFree) {
      const got = Object.fromEntries(
        [...plan.tableAvailability].map(([id, a]) => [id, (a.nextFreeAtMs - NOW) / MIN]),
      );
      expect(got).toEqual(c.nextFree);
      expect([...plan.tableAvailability.keys()]).toEqual(c.tables.map((t) => t.id));
    }
  });
});

describe("checkDraftReservation", () => {
  it.each([
    {
      name: "overlapping a pending booking on the only table: refused, proposed at its end",
      wanted: 30,
      pending: [r("r1", -10, 0)],
      expected: "A@60!",
    },
    {
      name: "a free table at the wanted time fits",
      wanted: 90,
      pending: [r("r1", -10, 0)],
      expected: "A@90",
    },
    { name: "no table: null", wanted: 30, pending: [], expected: null, noTables: true },
    {
      name: "a time already past is placed from now, after the queue",
      wanted: -60,
      pending: [],
      queue: [q("q1", -5, 30)],
      expected: "A@30!",
    },
  ])("$name", ({ wanted, pending, expected, noTables, queue }) => {
    const tables = noTables ? [] : [table("A")];
    expect(slot(checkDraftReservation(at(wanted), 60, tables, queue ?? [], pending, NOW))).toBe(expected);
  });
});
