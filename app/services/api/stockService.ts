/** Stock endpoints (answers under the body's `data`). */
import type { MenuItemCost } from "@/models/catalogue";
import { type IntentKey, keyHeader } from "@/models/intentKey";
import type {
  AdjustmentBody,
  CompositionLineBody,
  Ingredient,
  IngredientComponent,
  IngredientCreateBody,
  IngredientUpdateBody,
  LossBody,
  ProductionBody,
  RecipeLine,
  RestockBody,
  ShoppingLine,
  StockLevel,
  StockMovement,
  Supplier,
  SupplierBody,
  ThresholdBody,
  UnitDefinitions,
  YieldEstimate,
} from "@/models/stock";
import { api, apiPath, endpoint } from "./api";

export type * from "@/models/stock";

// The writes that move stock (restock, adjustment, loss, production) require the key of their
// movement sheet, kept across its retries; the creations of an ingredient or a supplier the key of
// their draft.

/** The cost of one article in one store (article first, store second). */
export function getMenuItemCost(itemId: string, storeId: string): Promise<MenuItemCost> {
  return endpoint(api.get(apiPath`/stock/menu-items/${itemId}/cost`, { storeId }));
}

export function getUnitDefinitions(): Promise<UnitDefinitions> {
  return endpoint(api.get(apiPath`/stock/units`));
}

export function listIngredients(): Promise<Ingredient[]> {
  return endpoint(api.get(apiPath`/stock/ingredients`));
}

/** Creates an ingredient: one per key; the answer is the ingredient made. */
export function createIngredient(body: IngredientCreateBody, key: IntentKey): Promise<Ingredient> {
  return endpoint(api.post(apiPath`/stock/ingredients`, body, keyHeader(key)));
}

export function updateIngredient(ingredientId: string, body: IngredientUpdateBody): Promise<Ingredient> {
  return endpoint(api.patch(apiPath`/stock/ingredients/${ingredientId}`, body));
}

export function deleteIngredient(ingredientId: string): Promise<void> {
  return endpoint(api.delete(apiPath`/stock/ingredients/${ingredientId}`), "none");
}

export function listSuppliers(): Promise<Supplier[]> {
  return endpoint(api.get(apiPath`/stock/suppliers`));
}

/** Creates a supplier: one per key; the answer is the supplier made. */
export function createSupplier(body: SupplierBody, key: IntentKey): Promise<Supplier> {
  return endpoint(api.post(apiPath`/stock/suppliers`, body, keyHeader(key)));
}

export function updateSupplier(supplierId: string, body: SupplierBody): Promise<Supplier> {
  return endpoint(api.patch(apiPath`/stock/suppliers/${supplierId}`, body));
}

export function deleteSupplier(supplierId: string): Promise<void> {
  return endpoint(api.delete(apiPath`/stock/suppliers/${supplierId}`), "none");
}

export function listMenuItemIngredients(itemId: string): Promise<RecipeLine[]> {
  return endpoint(api.get(apiPath`/stock/menu-items/${itemId}/ingredients`));
}

export function setMenuItemIngredient(
  itemId: string,
  ingredientId: string,
  quantity: number,
  unit: string,
): Promise<unknown> {
  return endpoint(
    api.post(apiPath`/stock/menu-items/${itemId}/ingredients`, { ingredientId, quantity, unit }),
  );
}

export function removeMenuItemIngredient(itemId: string, ingredientId: string): Promise<void> {
  return endpoint(api.delete(apiPath`/stock/menu-items/${itemId}/ingredients/${ingredientId}`), "none");
}

/** Marks the article as a stocked product in its own right (a drink sold as bought). */
export function linkMenuItemAsSelfStocked(itemId: string): Promise<unknown> {
  return endpoint(api.post(apiPath`/stock/menu-items/${itemId}/self-stocked`, {}));
}

export function listModifierOptionIngredients(optionId: string): Promise<RecipeLine[]> {
  return endpoint(api.get(apiPath`/stock/modifier-options/${optionId}/ingredients`));
}

export function setModifierOptionIngredient(
  optionId: string,
  ingredientId: string,
  quantity: number,
  unit: string,
): Promise<unknown> {
  return endpoint(
    api.post(apiPath`/stock/modifier-options/${optionId}/ingredients`, { ingredientId, quantity, unit }),
  );
}

export function removeModifierOptionIngredient(optionId: string, ingredientId: string): Promise<void> {
  return endpoint(
    api.delete(apiPath`/stock/modifier-options/${optionId}/ingredients/${ingredientId}`),
    "none",
  );
}

export function getStockLevels(storeId: string): Promise<StockLevel[]> {
  return endpoint(api.get(apiPath`/stock/levels`, { storeId }));
}

export function getShoppingList(storeId: string): Promise<ShoppingLine[]> {
  return endpoint(api.get(apiPath`/stock/shopping-list`, { storeId }));
}

export function getIngredientMovements(storeId: string, ingredientId: string): Promise<StockMovement[]> {
  return endpoint(api.get(apiPath`/stock/ingredients/${ingredientId}/movements`, { storeId }));
}

export function restockIngredient(body: RestockBody, key: IntentKey): Promise<void> {
  return endpoint(api.post(apiPath`/stock/restock`, body, keyHeader(key)), "none");
}

export function adjustStock(body: AdjustmentBody, key: IntentKey): Promise<void> {
  return endpoint(api.post(apiPath`/stock/adjust`, body, keyHeader(key)), "none");
}

export function declareLoss(body: LossBody, key: IntentKey): Promise<void> {
  return endpoint(api.post(apiPath`/stock/loss`, body, keyHeader(key)), "none");
}

export function setLowStockThreshold(body: ThresholdBody): Promise<void> {
  return endpoint(api.post(apiPath`/stock/threshold`, body), "none");
}

export function listIngredientComponents(ingredientId: string): Promise<IngredientComponent[]> {
  return endpoint(api.get(apiPath`/stock/ingredients/${ingredientId}/components`));
}

export function setIngredientComponent(ingredientId: string, body: CompositionLineBody): Promise<unknown> {
  return endpoint(api.post(apiPath`/stock/ingredients/${ingredientId}/components`, body));
}

export function removeIngredientComponent(
  ingredientId: string,
  componentIngredientId: string,
): Promise<void> {
  return endpoint(
    api.delete(apiPath`/stock/ingredients/${ingredientId}/components/${componentIngredientId}`),
    "none",
  );
}

/** The ingredient's id goes into the path and stays in the body. */
export function produceIngredient(body: ProductionBody, key: IntentKey): Promise<void> {
  return endpoint(
    api.post(apiPath`/stock/ingredients/${body.ingredientId}/produce`, body, keyHeader(key)),
    "none",
  );
}

export function getIngredientYieldEstimates(storeId: string, ingredientId: string): Promise<YieldEstimate[]> {
  return endpoint(api.get(apiPath`/stock/ingredients/${ingredientId}/yield-estimates`, { storeId }));
}

export const stockService = {
  getMenuItemCost,
  getUnitDefinitions,
  listIngredients,
  createIngredient,
  updateIngredient,
  deleteIngredient,
  listSuppliers,
  createSupplier,
  updateSupplier,
  deleteSupplier,
  listMenuItemIngredients,
  setMenuItemIngredient,
  removeMenuItemIngredient,
  linkMenuItemAsSelfStocked,
  listModifierOptionIngredients,
  setModifierOptionIngredient,
  removeModifierOptionIngredient,
  getStockLevels,
  getShoppingList,
  getIngredientMovements,
  restockIngredient,
  adjustStock,
  declareLoss,
  setLowStockThreshold,
  listIngredientComponents,
  setIngredientComponent,
  removeIngredientComponent,
  produceIngredient,
  getIngredientYieldEstimates,
};
