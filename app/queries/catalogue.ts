/**
 * The catalogue: the organisation's menu, its option groups, an article's cost and its per-store
 * values; and the writes of the menu editor. Every key starts with "menu" or "modifierGroups", so a
 * write of the editor reloads what it changed with them (the till's grid, `["menu", "till", …]`,
 * included). Screens reach the
 * catalogue's requests only through here.
 */
import {
  addModifierOption,
  assignModifier,
  createCategory,
  createItem,
  createModifierGroup,
  deleteCategory,
  deleteItem,
  deleteModifierGroup,
  deleteModifierOption,
  getMenu,
  listModifierGroups,
  unassignModifier,
  updateCategory,
  updateItem,
  updateModifierGroup,
  updateModifierOption,
} from "@/services/api/pymService";
import { getMenuItemCost } from "@/services/api/stockService";
import {
  deleteStoreMenuOverride,
  getMenuItemStoreOverrides,
  upsertStoreMenuOverride,
} from "@/services/api/storeService";
import { serverQuery } from "./core";

/** The organisation's menu, by category. */
export const menuQuery = serverQuery(["menu"], () => getMenu().then((menu) => menu ?? []));

/** The option groups with their options and the articles they are assigned to. */
export const modifierGroupsQuery = serverQuery(["modifierGroups"], () =>
  listModifierGroups().then((groups) => groups ?? []),
);

/** What one article costs in one store. */
export const itemCostQuery = (itemId: string, storeId: string) =>
  serverQuery(["menu", "item", itemId, "cost", storeId], () => getMenuItemCost(itemId, storeId));

/** The per-store price and availability of one article. */
export const itemOverridesQuery = (itemId: string) =>
  serverQuery(["menu", "item", itemId, "overrides"], () =>
    getMenuItemStoreOverrides(itemId).then((list) => list ?? []),
  );

/** The writes of the menu editor. */
export const catalogueWrites = {
  createCategory,
  updateCategory,
  deleteCategory,
  createItem,
  updateItem,
  deleteItem,
  createModifierGroup,
  updateModifierGroup,
  deleteModifierGroup,
  addModifierOption,
  updateModifierOption,
  deleteModifierOption,
  assignModifier,
  unassignModifier,
  upsertStoreMenuOverride,
  deleteStoreMenuOverride,
};
