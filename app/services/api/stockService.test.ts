import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type IntentKey, newIntentKey } from "@/models/intentKey";
import { ok, refused, routeApi } from "@/test/apiRoutes";
import {
  deleteIngredient,
  getIngredientMovements,
  getMenuItemCost,
  getStockLevels,
  linkMenuItemAsSelfStocked,
  produceIngredient,
  removeIngredientComponent,
  removeModifierOptionIngredient,
  restockIngredient,
  setMenuItemIngredient,
} from "./stockService";

let routes: ReturnType<typeof routeApi>;
const KEY: IntentKey = newIntentKey("stock");
beforeEach(() => {
  routes = routeApi(() => ok([]));
});
afterEach(() => vi.restoreAllMocks());

describe("stockService", () => {
  it.each<[string, () => Promise<unknown>, string, string, unknown]>([
    ["levels by store", () => getStockLevels("s/1"), "get", "/stock/levels", { storeId: "s/1" }],
    [
      "movements, store first",
      () => getIngredientMovements("s1", "i/2"),
      "get",
      "/stock/ingredients/i%2F2/movements",
      { storeId: "s1" },
    ],
    [
      "cost, article first",
      () => getMenuItemCost("m1", "s1"),
      "get",
      "/stock/menu-items/m1/cost",
      { storeId: "s1" },
    ],
    [
      "a recipe line",
      () => setMenuItemIngredient("m?1", "i1", 250, "g"),
      "post",
      "/stock/menu-items/m%3F1/ingredients",
      { ingredientId: "i1", quantity: 250, unit: "g" },
    ],
    [
      "the self-stocked link",
      () => linkMenuItemAsSelfStocked("m1"),
      "post",
      "/stock/menu-items/m1/self-stocked",
      {},
    ],
    [
      "a production, the id in path and body",
      () => produceIngredient({ storeId: "s1", ingredientId: "p#1", quantity: 2, unit: "l" }, KEY),
      "post",
      "/stock/ingredients/p%231/produce",
      { storeId: "s1", ingredientId: "p#1", quantity: 2, unit: "l" },
    ],
    [
      "an ingredient delete, path only",
      () => deleteIngredient("i1"),
      "delete",
      "/stock/ingredients/i1",
      undefined,
    ],
    [
      "a component removal",
      () => removeIngredientComponent("p1", "c 1"),
      "delete",
      "/stock/ingredients/p1/components/c%201",
      undefined,
    ],
    [
      "an option line removal",
      () => removeModifierOptionIngredient("o1", "i1"),
      "delete",
      "/stock/modifier-options/o1/ingredients/i1",
      undefined,
    ],
  ])("sends %s", async (_name, call, method, path, arg) => {
    await call();
    expect(routes.requests).toEqual([{ method, path, arg }]);
  });

  it("returns the data of a reading answer and nothing for a write; throws the back-end's text", async () => {
    routes.setRoute(() => ok([{ ingredientId: "i1" }]));
    await expect(getStockLevels("s1")).resolves.toEqual([{ ingredientId: "i1" }]);
    await expect(
      restockIngredient({ storeId: "s1", ingredientId: "i1", quantity: 1, unit: "kg" }, KEY),
    ).resolves.toBeUndefined();
    routes.setRoute(() => refused("Coût invalide", 400));
    await expect(
      restockIngredient({ storeId: "s1", ingredientId: "i1", quantity: 1, unit: "kg" }, KEY),
    ).rejects.toThrow("Coût invalide");
  });
});
