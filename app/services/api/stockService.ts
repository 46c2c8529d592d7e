/** Stock endpoints (answers under the body's `data`). */
import type { MenuItemCost } from "@/models/catalogue";
import { api, type DataEnvelope, unwrapData } from "./api";

/** The cost of one article in one store (article first, store second). */
export async function getMenuItemCost(itemId: string, storeId: string): Promise<MenuItemCost> {
  return unwrapData(
    await api.get<DataEnvelope<MenuItemCost>>(`/stock/menu-items/${itemId}/cost`, { storeId }),
  );
}

export const stockService = {
  getMenuItemCost,
};
