import { useEffect, useRef } from "react";
import type { Table } from "@/models/tables";
import { useServerLoad } from "@/queries/core";
import { tablesQuery } from "@/queries/tables";

/** The wait before a failed probe is asked again; it doubles at each failure in a row, up to the last. */
export const TABLES_PROBE_RETRY_MS = [5_000, 10_000, 20_000, 40_000, 60_000] as const;

/**
 * Whether the active store has at least one table, asked again whenever the store or the billiard
 * switch changes. The answer is the store's own (the tables screen's list of that store), so an
 * answer for an earlier store never counts for the one shown. A failed probe is asked again after a
 * while (a slow or broken link at start-up must not hide the tab for the whole session); until an
 * answer arrives, the store's last known answer stands, and a store never answered hides the tab.
 */
export function useStoreHasTables(storeId: string | undefined, billiardOn: boolean): boolean {
  const enabled = !!storeId && billiardOn;
  const probe = useServerLoad(tablesQuery(storeId ?? ""), {
    initial: null as Table[] | null,
    enabled,
    fallbackError: "Impossible de vérifier les tables",
  });
  const known = useRef(new Map<string, boolean>());
  if (storeId && probe.data !== null) known.current.set(storeId, probe.data.length > 0);

  // Failures in a row of the selection shown; an answer, or another selection, starts again at 0.
  const failures = useRef({ key: "", count: 0 });
  const key = `${storeId ?? ""}:${billiardOn}`;
  if (failures.current.key !== key) failures.current = { key, count: 0 };
  const failed = probe.error !== null && !probe.loading;
  const answered = probe.data !== null && probe.error === null;
  const { reload } = probe;
  useEffect(() => {
    if (!failed) {
      if (answered) failures.current.count = 0;
      return;
    }
    const waits = TABLES_PROBE_RETRY_MS;
    const wait = waits[Math.min(failures.current.count, waits.length - 1)];
    failures.current.count++;
    const timer = setTimeout(reload, wait);
    return () => clearTimeout(timer);
  }, [failed, answered, reload]);

  if (!storeId || !billiardOn) return false;
  return known.current.get(storeId) ?? false;
}
