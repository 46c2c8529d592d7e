/**
 * The stock: ingredients, suppliers, units, a store's levels and shopping list, an ingredient's
 * history, recipes and compositions; and the writes of the stock screens and recipe editors.
 */
import {
  adjustStock,
  createIngredient,
  createSupplier,
  declareLoss,
  deleteIngredient,
  deleteSupplier,
  getIngredientMovements,
  getIngredientYieldEstimates,
  getShoppingList,
  getStockLevels,
  getUnitDefinitions,
  linkMenuItemAsSelfStocked,
  listIngredientComponents,
  listIngredients,
  listMenuItemIngredients,
  listModifierOptionIngredients,
  listSuppliers,
  produceIngredient,
  removeIngredientComponent,
  removeMenuItemIngredient,
  removeModifierOptionIngredient,
  restockIngredient,
  setIngredientComponent,
  setLowStockThreshold,
  setMenuItemIngredient,
  setModifierOptionIngredient,
  updateIngredient,
  updateSupplier,
} from "@/services/api/stockService";
import { serverQuery } from "./core";

const list =
  <T>(load: () => Promise<T[]>) =>
  () =>
    load().then((rows) => rows ?? []);

export const ingredientsQuery = serverQuery(["ingredients"], list(listIngredients));
export const suppliersQuery = serverQuery(["suppliers"], list(listSuppliers));
export const unitsQuery = serverQuery(["units"], () => getUnitDefinitions().then((units) => units ?? {}));

export const stockLevelsQuery = (storeId: string) =>
  serverQuery(
    ["stock", storeId, "levels"],
    list(() => getStockLevels(storeId)),
  );
export const shoppingListQuery = (storeId: string) =>
  serverQuery(
    ["stock", storeId, "shopping"],
    list(() => getShoppingList(storeId)),
  );
export const movementsQuery = (storeId: string, ingredientId: string) =>
  serverQuery(
    ["stock", storeId, "movements", ingredientId],
    list(() => getIngredientMovements(storeId, ingredientId)),
  );
export const yieldsQuery = (storeId: string, ingredientId: string) =>
  serverQuery(
    ["stock", storeId, "yields", ingredientId],
    list(() => getIngredientYieldEstimates(storeId, ingredientId)),
  );

/** The recipe of an article or an option. */
export const recipeQuery = (kind: "item" | "option", id: string) =>
  serverQuery(
    ["recipe", kind, id],
    list(() => (kind === "item" ? listMenuItemIngredients(id) : listModifierOptionIngredients(id))),
  );
export const compositionQuery = (ingredientId: string) =>
  serverQuery(
    ["composition", ingredientId],
    list(() => listIngredientComponents(ingredientId)),
  );

export const stockWrites = {
  restockIngredient,
  declareLoss,
  adjustStock,
  produceIngredient,
  createIngredient,
  updateIngredient,
  deleteIngredient,
  setLowStockThreshold,
  createSupplier,
  updateSupplier,
  deleteSupplier,
  setMenuItemIngredient,
  removeMenuItemIngredient,
  linkMenuItemAsSelfStocked,
  setModifierOptionIngredient,
  removeModifierOptionIngredient,
  setIngredientComponent,
  removeIngredientComponent,
};
