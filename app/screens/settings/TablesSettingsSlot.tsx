/**
 * Where the table and price-tier editor of the active store goes inside the "Billard" section of the
 * settings. It shows nothing until that editor is plugged in here.
 */
export function TablesSettingsSlot(_props: { storeId: string }) {
  return null;
}
