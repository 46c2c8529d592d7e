import { describe, expect, it } from "vitest";
import { planTableSlots } from "@/models/tablePlanner";
import type { QueueEntry, Reservation, Table } from "@/models/tables";
import {
  checkReservationForm,
  columnRows,
  dueReminders,
  estimateFreeAt,
  fieldDateText,
  formatDurationShort,
  formatElapsed,
  localDateTimeToIso,
  readPartySize,
  shiftShownDate,
  shownDateLabel,
} from "./tablesRules";

const MIN = 60_000;

describe("formats", () => {
  it.each([
    [0, "0 min"],
    [59.9, "59 min"],
    [60, "1h00"],
    [75, "1h15"],
    [-5, "0 min"],
  ])("formatElapsed after %s minutes → %s", (minutes, text) => {
    expect(formatElapsed(0, minutes * MIN)).toBe(text);
  });

  it.each([
    [30, "30 min"],
    [60, "1h"],
    [90, "1h30"],
    [180, "3h"],
    [59.5, "1h"],
    [0.4, "0 min"],
    [-10, "0 min"],
  ])("formatDurationShort of %s minutes → %s", (minutes, text) => {
    expect(formatDurationShort(minutes * MIN)).toBe(text);
  });

  it("estimateFreeAt: 90 minutes from 14:00, and the half minute that tips it over", () => {
    const start = new Date(2026, 2, 16, 14, 0).getTime();
    const iso = new Date(start).toISOString();
    expect(estimateFreeAt(iso, 90, start)).toEqual({ endMs: start + 90 * MIN, minutesLeft: 90 });
    expect(estimateFreeAt(iso, 90, start + 90 * MIN - 30_000).minutesLeft).toBe(1);
    expect(estimateFreeAt(iso, 90, start + 90 * MIN - 29_000).minutesLeft).toBe(0);
    expect(estimateFreeAt(iso, null, start).minutesLeft).toBe(60);
    expect(estimateFreeAt(iso, -30, start).minutesLeft).toBe(60);
  });
});

describe("the local calendar", () => {
  it.each([
    ["2026-12-31", 1, "2027-01-01"],
    ["2026-03-01", -1, "2026-02-28"],
    ["2028-03-01", -1, "2028-02-29"],
  ])("%s moved by %s day → %s", (date, days, expected) => {
    expect(shiftShownDate(date, days)).toBe(expected);
  });

  it("localDateTimeToIso reads local time and refuses days and hours that roll over", () => {
    expect(localDateTimeToIso("2026-03-16", "14:30")).toBe(new Date(2026, 2, 16, 14, 30).toISOString());
    for (const [date, time] of [
      ["2025-02-30", "10:00"],
      ["2026-13-01", "10:00"],
      ["2026-03-16", "24:00"],
      ["2026-03-16", "10:60"],
      ["16/03/2026", "10:00"],
      ["2026-03-16", "10h00"],
    ]) {
      expect(localDateTimeToIso(date, time), `${date} ${time}`).toBeNull();
    }
  });

  it("labels the shown date with capitalised French words", () => {
    expect(shownDateLabel("2026-03-16")).toBe("Lun. 16 Mars");
    expect(["2026-12-24", "2027-01-05", "", "24/12/2026"].map(fieldDateText)).toEqual([
      "24/12/2026",
      "05/01/2027",
      "",
      "",
    ]);
  });
});

describe("the reservation form", () => {
  const now = new Date(2026, 2, 16, 15, 0).getTime();
  it.each([
    [{ name: " ", date: "2026-03-16", time: "16:00" }, "Nom requis"],
    [{ name: "Rivo", date: "2026-03-16", time: "" }, "Date/heure requises"],
    [{ name: "Rivo", date: "2025-02-30", time: "16:00" }, "Date/heure invalide"],
    [{ name: "Rivo", date: "2026-03-16", time: "08:00" }, "Heure passée"],
    [{ name: "Rivo", date: "2026-03-16", time: "15:00" }, "Heure passée"],
  ])("%o is refused with %s", (form, title) => {
    const result = checkReservationForm(form, now);
    expect(result.ok ? null : result.title).toBe(title);
  });

  it("a later time books that local instant", () => {
    expect(checkReservationForm({ name: "Rivo", date: "2026-03-16", time: "15:15" }, now)).toEqual({
      ok: true,
      reservedFor: new Date(2026, 2, 16, 15, 15).toISOString(),
    });
  });

  it.each([
    ["", { ok: true, value: undefined }],
    [" 4\u00a0", { ok: true, value: 4 }],
    ["1 2", { ok: true, value: 12 }],
    ["deux", { ok: false }],
    ["2,5", { ok: false }],
    ["0", { ok: false }],
  ])("party size %j → %o", (text, expected) => {
    expect(readPartySize(text)).toEqual(expected);
  });
});

describe("the ten-minute reminder", () => {
  const now = Date.parse("2026-03-16T15:20:00.000Z");
  const table = (id: string, status: string, startedAt: string, minutes?: number): Table => ({
    id,
    name: id,
    tiers: [],
    sessions: [{ id: `s-${id}`, status, startedAt, expectedDurationMinutes: minutes }],
  });
  it("is due for a running session within ten minutes of its end, once", () => {
    const tables = [
      table("due", "RUNNING", "2026-03-16T14:00:00.000Z", 90),
      table("early", "RUNNING", "2026-03-16T14:00:00.000Z", 91),
      table("over", "RUNNING", "2026-03-16T14:00:00.000Z", 60),
      table("stopped", "STOPPED", "2026-03-16T14:00:00.000Z", 90),
      table("default", "RUNNING", "2026-03-16T14:25:00.000Z"),
      { id: "free", name: "free", tiers: [] },
    ];
    expect(dueReminders(tables, new Set(), now).map((d) => d.tableName)).toEqual(["due", "default"]);
    expect(dueReminders(tables, new Set(["s-due"]), now).map((d) => d.tableName)).toEqual(["default"]);
  });
});

describe("the rows of the left column", () => {
  const now = Date.parse("2026-03-16T12:00:00.000Z");
  const at = (m: number) => new Date(now + m * MIN).toISOString();
  const tables: Table[] = [
    {
      id: "A",
      name: "A",
      tiers: [],
      sessions: [{ id: "s", status: "RUNNING", startedAt: at(-30), expectedDurationMinutes: 120 }],
    },
    { id: "B", name: "B", tiers: [], sessions: [] },
  ];
  const queue: QueueEntry[] = [
    { id: "q1", name: "Long", expectedDurationMinutes: 180, createdAt: at(-20) },
    { id: "q2", name: "Court", expectedDurationMinutes: 30, createdAt: at(-10) },
  ];
  const reservations: Reservation[] = [
    {
      id: "r1",
      storeId: "s",
      name: "Soir",
      reservedFor: at(300),
      status: "PENDING",
      expectedDurationMinutes: 60,
      createdAt: at(-60),
    },
    {
      id: "r2",
      storeId: "s",
      name: "Parti",
      reservedFor: at(10),
      status: "CANCELLED",
      expectedDurationMinutes: 60,
      createdAt: at(-60),
    },
  ];
  const plan = planTableSlots(tables, queue, reservations.slice(0, 1), now);
  const names = (rows: ReturnType<typeof columnRows>) =>
    rows.map((row) => (row.kind === "queue" ? `${row.position}:${row.entry.name}` : row.reservation.name));

  it("today: sorted by when a table frees up, each entry keeping its queue position", () => {
    // Only B, booked at +40: the short game fits before the booking, the long one after it.
    const onlyB = [tables[1]];
    const soon = [{ ...reservations[0], reservedFor: at(40) }, reservations[1]];
    const planB = planTableSlots(
      onlyB,
      [{ ...queue[0], expectedDurationMinutes: 60 }, queue[1]],
      soon.slice(0, 1),
      now,
    );
    expect(names(columnRows("all", true, queue, soon, planB))).toEqual(["2:Court", "Soir", "1:Long"]);
    expect(names(columnRows("queue", true, queue, soon, planB))).toEqual(["2:Court", "1:Long"]);
    expect(names(columnRows("reservations", true, queue, soon, planB))).toEqual(["Soir"]);
    // Without a table, entries sort last, after the bookings' own times.
    const none = planTableSlots([], queue, soon.slice(0, 1), now);
    expect(names(columnRows("all", true, queue, soon, none))).toEqual(["Soir", "1:Long", "2:Court"]);
    expect(names(columnRows("all", true, queue, reservations, plan))).toEqual(["1:Long", "2:Court", "Soir"]);
  });

  it("another day: no queue row and no plan line", () => {
    const rows = columnRows("all", false, queue, reservations, plan);
    expect(names(rows)).toEqual(["Soir"]);
    expect(rows[0].assignment).toBeUndefined();
    expect(columnRows("queue", false, queue, reservations, plan)).toEqual([]);
  });
});
