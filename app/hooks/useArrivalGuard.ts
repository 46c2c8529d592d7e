import { useEffect, useState } from "react";

/** How long a screen that has just appeared ignores presses: the second click of a double click. */
export const ARRIVAL_GUARD_MS = 600;

/**
 * False until the screen has been shown for a moment and `ready` holds (what decides its buttons is
 * known): its buttons take no press before, so a press meant for the screen before (the second
 * click of a double click) or for a button that is about to move lands nowhere.
 */
export function useArrivalGuard(ready = true, delayMs = ARRIVAL_GUARD_MS): boolean {
  const [settled, setSettled] = useState(false);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(true), delayMs);
    return () => clearTimeout(timer);
  }, [delayMs]);
  return settled && ready;
}
