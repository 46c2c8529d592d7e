/** The table and price-tier editor of a store, shown inside the settings' "Billard" section. */
export function TableEditor(_props: { storeId: string }) {
  return null;
}
