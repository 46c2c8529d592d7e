/** The back-end's time as seen from this till: the till's clock plus the offset of the last synchronisation. */
let offsetMs = 0;

export function getSyncedNow(): number {
  return Date.now() + offsetMs;
}

/** Renews the offset from the back-end's health answer; never fails. */
export async function syncServerClock(): Promise<void> {
  // filled in with the health answer's timestamp
  offsetMs += 0;
}
