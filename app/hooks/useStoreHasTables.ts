import { useEffect, useRef, useState } from "react";
import { listTables } from "@/services/api/poolTableService";
import { useLoad } from "./useLoad";

/** The wait before a failed probe is asked again; it doubles at each failure in a row, up to the last. */
export const TABLES_PROBE_RETRY_MS = [5_000, 10_000, 20_000, 40_000, 60_000] as const;

/**
 * Whether the active store has at least one table, asked again whenever the store or the billiard
 * switch changes. An answer for an earlier store or switch is dropped. A failed probe is asked again
 * after a while (a slow or broken link at start-up must not hide the tab for the whole session); until
 * an answer arrives, the store's last known answer stands, and a store never answered hides the tab.
 */
export function useStoreHasTables(storeId: string | undefined, billiardOn: boolean): boolean {
  const known = useRef(new Map<string, boolean>());
  const [retry, setRetry] = useState(0);
  // Each answer names its store: right after a change of store, the previous store's answer is
  // still the one held.
  const probe = useLoad<{ storeId: string; has: boolean } | null>(
    () => {
      const asked = storeId ?? "";
      return listTables(asked).then((tables) => ({ storeId: asked, has: tables.length > 0 }));
    },
    [storeId, billiardOn],
    { initial: null, enabled: !!storeId && billiardOn, reloadKey: retry },
  );
  const answer = probe.data && probe.data.storeId === storeId ? probe.data.has : null;
  if (storeId && answer !== null) known.current.set(storeId, answer);

  // Failures in a row of the selection shown; an answer, or another selection, starts again at 0.
  const failures = useRef({ key: "", count: 0 });
  const key = `${storeId ?? ""}:${billiardOn}`;
  if (failures.current.key !== key) failures.current = { key, count: 0 };
  const failed = probe.error !== null && !probe.loading;
  const answered = answer !== null;
  useEffect(() => {
    if (!failed) {
      if (answered) failures.current.count = 0;
      return;
    }
    const waits = TABLES_PROBE_RETRY_MS;
    const wait = waits[Math.min(failures.current.count, waits.length - 1)];
    failures.current.count++;
    const timer = setTimeout(() => setRetry((n) => n + 1), wait);
    return () => clearTimeout(timer);
  }, [failed, answered]);

  if (!storeId || !billiardOn) return false;
  return answer ?? known.current.get(storeId) ?? false;
}
