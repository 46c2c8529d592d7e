/**
 * The tables screen's own rules: its formats, the local calendar, the reminder, the rows of the
 * queue and reservations column and what a typed booking gives. Pure functions.
 */
import {
  DEFAULT_PLAY_MINUTES,
  playMinutes,
  type SlotAssignment,
  type TablePlanResult,
} from "@/models/tablePlanner";
import type { QueueEntry, Reservation, Table } from "@/models/tables";

export const PLAY_DURATION_CHOICES = [30, 60, 90, 120, 180] as const;
export const DEFAULT_PLAY_CHOICE = DEFAULT_PLAY_MINUTES;
export const TABLES_RELOAD_MS = 20_000;
export const TABLES_TICK_MS = 1_000;
export const CLOCK_SYNC_MS = 600_000;
export const REMINDER_WINDOW_MS = 600_000;

export const BOOKING_HOURS = Array.from({ length: 16 }, (_, i) => String(8 + i).padStart(2, "0"));
export const BOOKING_MINUTES = ["00", "15", "30", "45"] as const;

const MINUTE_MS = 60_000;
const pad2 = (n: number) => String(n).padStart(2, "0");

export function toMs(iso: string | null | undefined): number {
  return typeof iso === "string" ? Date.parse(iso) : Number.NaN;
}

/** Whole minutes elapsed from `startMs` to `nowMs`: "{m} min" under an hour, else "{h}h{mm}". */
export function formatElapsed(startMs: number, nowMs: number): string {
  const elapsed = Number.isFinite(startMs) ? Math.floor((nowMs - startMs) / MINUTE_MS) : 0;
  const m = Math.max(0, elapsed);
  if (m < 60) return `${m} min`;
  return `${Math.floor(m / 60)}h${pad2(m % 60)}`;
}

/** A duration to the nearest minute: "{m} min", "{h}h" or "{h}h{mm}". */
export function formatDurationShort(ms: number): string {
  const m = Number.isFinite(ms) ? Math.max(0, Math.round(ms / MINUTE_MS)) : 0;
  if (m < 60) return `${m} min`;
  const h = Math.floor(m / 60);
  const mm = m % 60;
  return mm === 0 ? `${h}h` : `${h}h${pad2(mm)}`;
}

/** Local time of day, "HH:mm". */
export function formatTimeOfDay(ms: number): string {
  if (!Number.isFinite(ms)) return "--:--";
  const d = new Date(ms);
  return `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

/** When a session should end and how many whole minutes are left (halves upwards). */
export function estimateFreeAt(
  startedAt: string,
  expectedDurationMinutes: number | null | undefined,
  nowMs: number,
): { endMs: number; minutesLeft: number } {
  const endMs = toMs(startedAt) + playMinutes(expectedDurationMinutes) * MINUTE_MS;
  return { endMs, minutesLeft: Math.round((endMs - nowMs) / MINUTE_MS) };
}

/** The till's local calendar day of an instant, "YYYY-MM-DD". */
export function localDateOf(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

function readDate(date: string): { y: number; m: number; d: number } | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date);
  if (!match) return null;
  return { y: Number(match[1]), m: Number(match[2]), d: Number(match[3]) };
}

/** The calendar day `days` away from `date`, by local calendar arithmetic. */
export function shiftShownDate(date: string, days: number): string {
  const p = readDate(date);
  if (!p) return date;
  return localDateOf(new Date(p.y, p.m - 1, p.d + days).getTime());
}

/**
 * A local date and time of day as an ISO instant (seconds 0), or null when they do not name one
 * real local instant: 2025-02-30 or 24:00 never roll over into another day.
 */
export function localDateTimeToIso(date: string, time: string): string | null {
  const p = readDate(date.trim());
  const t = /^(\d{2}):(\d{2})$/.exec(time.trim());
  if (!p || !t) return null;
  const hh = Number(t[1]);
  const mm = Number(t[2]);
  const d = new Date(p.y, p.m - 1, p.d, hh, mm, 0, 0);
  if (
    d.getFullYear() !== p.y ||
    d.getMonth() !== p.m - 1 ||
    d.getDate() !== p.d ||
    d.getHours() !== hh ||
    d.getMinutes() !== mm
  )
    return null;
  return d.toISOString();
}

/** The later of two calendar days "YYYY-MM-DD". */
export function laterDate(a: string, b: string): string {
  return a > b ? a : b;
}

const dayLabelFormat = new Intl.DateTimeFormat("fr-FR", { weekday: "short", day: "2-digit", month: "short" });

/** "Lun. 16 Mars": short weekday, two-digit day and short month, each word capitalised. */
export function shownDateLabel(date: string): string {
  const p = readDate(date);
  if (!p) return date;
  const text = dayLabelFormat.format(new Date(p.y, p.m - 1, p.d));
  return text.replace(/(^|\s)(\p{L})/gu, (_, space: string, letter: string) => space + letter.toUpperCase());
}

const fieldDateFormat = new Intl.DateTimeFormat("fr-FR", {
  day: "2-digit",
  month: "2-digit",
  year: "numeric",
});

/** A day of a date field as the French read it, "24/12/2026"; empty when it names no day. */
export function fieldDateText(date: string): string {
  const p = readDate(date);
  return p ? fieldDateFormat.format(new Date(p.y, p.m - 1, p.d)) : "";
}

/**
 * The reservation date as the field shows it while it is typed, in the French order: its digits
 * (eight at most), a "/" after the day and after the month once more digits follow. The year is
 * shown as typed, never completed.
 */
export function typedDateText(typed: string): string {
  const digits = typed.replace(/\D/gu, "").slice(0, 8);
  return [digits.slice(0, 2), digits.slice(2, 4), digits.slice(4)].filter((part) => part !== "").join("/");
}

/** The typed "jj/mm/aaaa" as "YYYY-MM-DD"; a text of another shape comes back as it is (invalid). */
export function typedDateToIso(text: string): string {
  const m = /^(\d{2})\/(\d{2})\/(\d{4})$/u.exec(text.trim());
  return m ? `${m[3]}-${m[2]}-${m[1]}` : text;
}

/** The sessions whose reminder is due now: running, not yet reminded, ending within ten minutes. */
export function dueReminders(
  tables: readonly Table[],
  announced: ReadonlySet<string>,
  nowMs: number,
): { sessionId: string; tableName: string }[] {
  const due: { sessionId: string; tableName: string }[] = [];
  for (const table of tables) {
    const session = table.sessions?.[0];
    if (session?.status !== "RUNNING" || announced.has(session.id)) continue;
    const left = toMs(session.startedAt) + playMinutes(session.expectedDurationMinutes) * MINUTE_MS - nowMs;
    if (left > 0 && left <= REMINDER_WINDOW_MS) due.push({ sessionId: session.id, tableName: table.name });
  }
  return due;
}

export type LeftTab = "all" | "queue" | "reservations";

export type ColumnRow =
  | { kind: "queue"; entry: QueueEntry; position: number; assignment: SlotAssignment | null; key: number }
  | {
      kind: "reservation";
      reservation: Reservation;
      /** Undefined when the shown date is not today (no plan line). */
      assignment: SlotAssignment | null | undefined;
      key: number;
    };

/** The rows of the left column, in the order a table will be free for them. */
export function columnRows(
  tab: LeftTab,
  shownIsToday: boolean,
  queue: readonly QueueEntry[],
  reservations: readonly Reservation[],
  plan: TablePlanResult,
): ColumnRow[] {
  const rows: ColumnRow[] = [];
  if (tab !== "reservations" && shownIsToday) {
    queue.forEach((entry, index) => {
      const assignment = plan.queueAssignments[index] ?? null;
      rows.push({
        kind: "queue",
        entry,
        position: index + 1,
        assignment,
        key: assignment ? assignment.availableAtMs : Number.MAX_SAFE_INTEGER,
      });
    });
  }
  if (tab !== "queue") {
    for (const reservation of reservations) {
      if (reservation.status !== "PENDING") continue;
      const assignment = shownIsToday ? plan.reservationAssignments.get(reservation.id) : undefined;
      const booked = toMs(reservation.reservedFor);
      rows.push({
        kind: "reservation",
        reservation,
        assignment,
        key: assignment
          ? assignment.availableAtMs
          : Number.isFinite(booked)
            ? booked
            : Number.MAX_SAFE_INTEGER,
      });
    }
  }
  return rows
    .map((row, order) => ({ row, order }))
    .sort((a, b) => a.row.key - b.row.key || a.order - b.order)
    .map(({ row }) => row);
}

/**
 * A typed party size: blank gives none, digits give that number; anything else is refused before
 * anything is sent.
 */
export function readPartySize(text: string): { ok: true; value: number | undefined } | { ok: false } {
  const cleaned = text.replace(/[\s\u00a0\u202f]/g, "").replace(",", ".");
  if (cleaned === "") return { ok: true, value: undefined };
  const value = Number(cleaned);
  if (!Number.isInteger(value) || value < 1) return { ok: false };
  return { ok: true, value };
}

/** The first step of a reservation form that refuses it, as an alert, or the instant it books. */
export function checkReservationForm(
  form: { name: string; date: string; time: string },
  nowMs: number,
): { ok: true; reservedFor: string } | { ok: false; title: string; message: string } {
  if (form.name.trim() === "")
    return { ok: false, title: "Nom requis", message: "Indiquez au moins un nom." };
  if (form.date.trim() === "" || form.time.trim() === "")
    return {
      ok: false,
      title: "Date/heure requises",
      message: "Indiquez la date et l'heure de la réservation.",
    };
  const reservedFor = localDateTimeToIso(form.date, form.time);
  if (!reservedFor)
    return { ok: false, title: "Date/heure invalide", message: "Format attendu : JJ/MM/AAAA et HH:MM." };
  if (Date.parse(reservedFor) <= nowMs)
    return {
      ok: false,
      title: "Heure passée",
      message: "Cette heure est déjà passée — choisissez une heure à venir.",
    };
  return { ok: true, reservedFor };
}
