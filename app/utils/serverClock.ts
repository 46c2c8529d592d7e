/**
 * The back-end's time as seen from this till: the till's clock plus the offset measured at the
 * last synchronisation (0 until one succeeds). Elapsed times, free-time estimates and reminders use
 * it so that they agree with the times the back-end stamps on sessions.
 */
import { getHealth } from "@/services/api/publicService";

let offsetMs = 0;

export function getSyncedNow(): number {
  return Date.now() + offsetMs;
}

/**
 * Renews the offset from the health answer's `timestamp`; never fails. A failed request, or an
 * answer without a readable instant, keeps the previous offset. The travel time of the answer is
 * not corrected for.
 */
export async function syncServerClock(): Promise<void> {
  try {
    const health = await getHealth();
    const stamp = typeof health?.timestamp === "string" ? Date.parse(health.timestamp) : Number.NaN;
    if (!Number.isFinite(stamp)) return;
    offsetMs = stamp - Date.now();
  } catch {
    // The till keeps its last offset.
  }
}

/** Forgets the offset (tests only). */
export function resetServerClockForTests(): void {
  offsetMs = 0;
}
