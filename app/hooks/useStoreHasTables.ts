import { listTables } from "@/services/api/poolTableService";
import { useLoad } from "./useLoad";

/**
 * Whether the active store has at least one table, asked again whenever the store or the billiard
 * switch changes. A failure hides the tab; an answer for an earlier store or switch is dropped.
 */
export function useStoreHasTables(storeId: string | undefined, billiardOn: boolean): boolean {
  const { data } = useLoad(
    () => listTables(storeId ?? "").then((tables) => tables.length > 0),
    [storeId, billiardOn],
    { initial: false, enabled: !!storeId && billiardOn },
  );
  return data;
}
