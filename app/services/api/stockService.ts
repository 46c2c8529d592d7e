/** Stock endpoints (answers under the body's `data`). */
import type { MenuItemCost } from "@/models/catalogue";
import { api, apiPath, endpoint } from "./api";

/** The cost of one article in one store (article first, store second). */
export function getMenuItemCost(itemId: string, storeId: string): Promise<MenuItemCost> {
  return endpoint(api.get(apiPath`/stock/menu-items/${itemId}/cost`, { storeId }));
}

export const stockService = {
  getMenuItemCost,
};
