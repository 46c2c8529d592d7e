import { TableEditor } from "@/screens/tables/TableEditor";

/** The table and price-tier editor of the active store, inside the "Billard" section of the settings. */
export function TablesSettingsSlot({ storeId, reloadKey }: { storeId: string; reloadKey: number }) {
  return <TableEditor storeId={storeId} reloadKey={reloadKey} />;
}
