/** Pure rules of the store editor: the default week, the checks before a save and what a save does. */
import type { BusinessHours } from "@/models/store";

export const DAY_NAMES = ["Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"] as const;

export const DEFAULT_BUSINESS_HOURS: readonly BusinessHours[] = DAY_NAMES.map((_, day) => ({
  dayOfWeek: day,
  isOpen: day !== 0,
  openTime: "08:00",
  closeTime: "22:00",
}));

export function defaultWeek(): BusinessHours[] {
  return DEFAULT_BUSINESS_HOURS.map((row) => ({ ...row }));
}

const HH_MM = /^([01]\d|2[0-3]):[0-5]\d$/;

/** True for a time of day written "HH:mm" (00:00 to 23:59). */
export function isTimeOfDay(text: string): boolean {
  return HH_MM.test(text);
}

/** True for a closing day written exactly "YYYY-MM-DD" (only the form is checked here). */
export function isClosedDateText(text: string): boolean {
  return /^\d{4}-\d{2}-\d{2}$/.test(text);
}

export type HoursCheck = { ok: true; hours: BusinessHours[] } | { ok: false; message: string };

/**
 * The week as it is sent: an open day needs both times as "HH:mm"; a closed day whose hidden times
 * do not read keeps the default times, since nobody can see or correct them.
 */
export function checkHours(hours: readonly BusinessHours[]): HoursCheck {
  const out: BusinessHours[] = [];
  for (const row of hours) {
    const { dayOfWeek, isOpen, openTime, closeTime } = row;
    const name = DAY_NAMES[dayOfWeek] ?? `Jour ${dayOfWeek}`;
    if (isOpen && (!isTimeOfDay(openTime) || !isTimeOfDay(closeTime)))
      return { ok: false, message: `${name} : heures au format HH:mm (ex. 08:00)` };
    out.push({
      dayOfWeek,
      isOpen,
      openTime: isTimeOfDay(openTime) ? openTime : "08:00",
      closeTime: isTimeOfDay(closeTime) ? closeTime : "22:00",
    });
  }
  return { ok: true, hours: out };
}

/** Where the editor's copy of the store's hours came from. */
export type DetailState = "new" | "loading" | "loaded" | "failed";

export type StoreSavePlan =
  | { kind: "refused"; title: string; message: string }
  | { kind: "save"; store: "create" | "update"; hours: BusinessHours[] | null };

/**
 * What "Enregistrer" does. A new store is created with its week. An existing store is updated and
 * its week written, except while its detail loads (nothing) or after its detail failed to load (the
 * four texts only: the week shown is the default one, not the store's). After a store has been
 * created the editor holds its id, so a retry updates it instead of creating a second one.
 */
export function planStoreSave(input: {
  storeId: string | null;
  detail: DetailState;
  name: string;
  hours: readonly BusinessHours[];
}): StoreSavePlan {
  if (input.name.trim() === "") return { kind: "refused", title: "Validation", message: "Le nom est requis" };
  if (input.detail === "loading")
    return { kind: "refused", title: "Patientez", message: "Les horaires du magasin se chargent encore." };
  if (input.storeId !== null && input.detail === "failed")
    return { kind: "save", store: "update", hours: null };
  const checked = checkHours(input.hours);
  if (!checked.ok) return { kind: "refused", title: "Validation", message: checked.message };
  return { kind: "save", store: input.storeId === null ? "create" : "update", hours: checked.hours };
}
