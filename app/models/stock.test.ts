import { describe, expect, it } from "vitest";
import { firstUnit, type Ingredient, lastUnit, type StockLevel, type UnitDefinitions } from "./stock";
import {
  componentCandidates,
  componentLineText,
  draftFromIngredient,
  ingredientCreateBody,
  ingredientUpdateBody,
  newIngredientDraft,
  planComponent,
  planRecipeLine,
  recipeCandidates,
  recipeLineText,
  recordHolds,
  supplierBody,
  supplierDraft,
  thresholdPlan,
  withFamily,
} from "./stockAdmin";
import {
  formatDelta,
  formatStockQuantity,
  LEVEL_COLOURS,
  levelBar,
  movementDetail,
  searchKept,
  supplierContactLine,
  yieldText,
} from "./stockFormat";
import {
  type MovementInput,
  type MovementMode,
  movementModes,
  planMovement,
  sheetFromShopping,
  stockTabs,
} from "./stockMovement";

const UNITS: UnitDefinitions = {
  MASS: [
    { unit: "g", label: "g" },
    { unit: "kg", label: "kg" },
  ],
  VOLUME: [
    { unit: "ml", label: "ml" },
    { unit: "cl", label: "cl" },
    { unit: "l", label: "l" },
  ],
  COUNT: [{ unit: "pc", label: "pièce" }],
};

const nbsp = (s: string) => s.replace(/[\u00a0\u202f]/gu, " ");

describe("units and written quantities", () => {
  it("takes the first unit for recipes and thresholds, the last for movements, none for a family without units", () => {
    expect([firstUnit(UNITS, "VOLUME"), lastUnit(UNITS, "VOLUME")]).toEqual(["ml", "l"]);
    expect([firstUnit(UNITS, "COUNT"), lastUnit(UNITS, "COUNT")]).toEqual(["pc", "pc"]);
    expect([firstUnit({ MASS: UNITS.MASS }, "VOLUME"), lastUnit(null, "MASS")]).toEqual(["", ""]);
  });

  it.each([
    [1.5, "kg", "1,5 kg"],
    [1234.567, "g", "1 234,57 g"],
    [0.125, "l", "0,13 l"],
    [0, "g", "0 g"],
    [3, "", "3"],
  ])("writes %s %s as %s", (q, unit, text) => {
    expect(nbsp(formatStockQuantity(q, unit))).toBe(text);
  });

  it.each([
    [-0.125, "-0.12", false],
    [0, "+0", true],
    [250, "+250", true],
    [-1500, "-1500", false],
    [2.005, "+2.01", true],
  ])("writes a change of %s as %s", (base, text, gain) => {
    expect(formatDelta(base)).toEqual({ text, gain });
  });
});

describe("the level bar", () => {
  const bar = (quantityBase: number, lowStockThresholdBase: number, isLow = false) =>
    levelBar({ quantityBase, lowStockThresholdBase, isLow });
  it.each([
    ["a quarter, amber, at half the threshold", bar(5, 10), 25, LEVEL_COLOURS.under],
    ["full and green well above it", bar(25, 10), 100, LEVEL_COLOURS.fine],
    ["half, red, at the threshold when low", bar(10, 10, true), 50, LEVEL_COLOURS.low],
    ["4 % at least, for an empty level", bar(0, 10, true), 4, LEVEL_COLOURS.low],
    ["4 % for a negative one", bar(-30, 10, true), 4, LEVEL_COLOURS.low],
    ["full without a threshold", bar(0, 0), 100, LEVEL_COLOURS.fine],
  ])("is %s", (_name, shown, width, colour) => {
    expect(shown).toEqual({ widthPercent: width, colour });
  });
});

describe("a movement's plan", () => {
  const input = (over: Partial<MovementInput> = {}): MovementInput => ({
    storeId: "s1",
    ingredientId: "i1",
    quantityText: "2",
    unit: "kg",
    costMode: "total",
    costText: "",
    supplierId: null,
    noteText: "",
    reasonText: "",
    ...over,
  });
  const refusal = (mode: MovementMode, over: Partial<MovementInput>) => {
    const plan = planMovement(mode, input(over));
    return "refused" in plan ? plan.refused.message : null;
  };

  it("sends a bare restock without cost, supplier or note keys", () => {
    expect(planMovement("restock", input())).toEqual({
      mode: "restock",
      body: { storeId: "s1", ingredientId: "i1", quantity: 2, unit: "kg" },
    });
  });

  it("reads grouping blanks and the first comma, and sends the cost under the key of its mode", () => {
    const total = planMovement(
      "restock",
      input({ quantityText: "2,5", costText: "40\u202f000", supplierId: "sup", noteText: " facture 12 " }),
    );
    expect(total).toEqual({
      mode: "restock",
      body: {
        storeId: "s1",
        ingredientId: "i1",
        quantity: 2.5,
        unit: "kg",
        totalCost: 40000,
        supplierId: "sup",
        note: "facture 12",
      },
    });
    const unit = planMovement("restock", input({ costMode: "unit", costText: "2 000" }));
    expect(unit).toEqual({
      mode: "restock",
      body: { storeId: "s1", ingredientId: "i1", quantity: 2, unit: "kg", unitCost: 2000 },
    });
  });

  it.each<[MovementMode, Partial<MovementInput>, string | null]>([
    ["restock", { quantityText: "0" }, "Saisissez une quantité positive."],
    ["restock", { quantityText: "-1" }, "Saisissez une quantité positive."],
    ["restock", { quantityText: "deux" }, "Saisissez une quantité positive."],
    ["restock", { quantityText: "1,250,5" }, "Saisissez une quantité positive."],
    ["restock", { unit: "" }, "Choisissez une unité."],
    ["restock", { costText: "beaucoup" }, "Saisissez le coût en chiffres (ex : 40000), ou laissez-le vide."],
    ["restock", { costText: "-5" }, "Saisissez le coût en chiffres (ex : 40000), ou laissez-le vide."],
    ["restock", { costText: "   " }, null],
    ["loss", { reasonText: "  " }, "Indiquez le motif de la perte (casse, péremption…)."],
    ["loss", { quantityText: "", reasonText: "" }, "Saisissez une quantité positive."],
    ["adjust", { quantityText: "0" }, null],
    ["adjust", { quantityText: "-1" }, "Saisissez la quantité réelle constatée."],
    ["adjust", { quantityText: "" }, "Saisissez la quantité réelle constatée."],
    ["adjust", { unit: "" }, "Choisissez une unité."],
    ["produce", { quantityText: "0" }, "Saisissez une quantité positive."],
  ])("%s with %o is refused with %s", (mode, over, message) => {
    expect(refusal(mode, over)).toBe(message);
  });

  it("sends a counted 0, a trimmed reason and a production's note", () => {
    expect(planMovement("adjust", input({ quantityText: "0", unit: "g" }))).toEqual({
      mode: "adjust",
      body: { storeId: "s1", ingredientId: "i1", newQuantity: 0, unit: "g" },
    });
    expect(planMovement("loss", input({ reasonText: " casse " }))).toEqual({
      mode: "loss",
      body: { storeId: "s1", ingredientId: "i1", quantity: 2, unit: "kg", reason: "casse" },
    });
    expect(planMovement("produce", input({ noteText: "lot du matin" }))).toEqual({
      mode: "produce",
      body: { storeId: "s1", ingredientId: "i1", quantity: 2, unit: "kg", note: "lot du matin" },
    });
  });
});

describe("the stock screen's choices", () => {
  it.each([
    [false, 0, ["Stock", "À racheter"]],
    [true, 3, ["Stock", "À racheter (3)", "Gérer"]],
  ])("an administrator %s with %s lines to buy sees %o", (admin, count, labels) => {
    expect(stockTabs(admin, count).map((t) => t.label)).toEqual(labels);
  });

  it.each([
    [false, false, ["restock"]],
    [false, true, ["restock", "produce"]],
    [true, false, ["restock", "loss", "adjust"]],
    [true, true, ["restock", "loss", "adjust", "produce"]],
  ])("admin %s, composed %s: modes %o", (admin, composed, modes) => {
    expect(movementModes(admin, composed)).toEqual(modes);
  });

  it("opens a shopping line without a level as a COUNT ingredient, with no quantity and no production", () => {
    const level: StockLevel = {
      ingredientId: "i1",
      name: "Lait",
      unitFamily: "VOLUME",
      displayQuantity: 2,
      displayUnit: "l",
      quantityBase: 2000,
      lowStockThresholdBase: 3000,
      isLow: true,
      hasRecipe: true,
    };
    const line = { ingredientName: "Lait", suggestedQuantity: 4, suggestedUnit: "l" };
    expect(
      sheetFromShopping({ ...line, ingredientId: "i1", supplier: { id: "f", name: "F" } }, [level]),
    ).toEqual({
      id: "i1",
      name: "Lait",
      unitFamily: "VOLUME",
      defaultSupplierId: "f",
      currentQuantity: 2,
      currentUnit: "l",
      hasRecipe: true,
    });
    const bare = sheetFromShopping({ ...line, ingredientId: "other" }, [level]);
    expect(bare.unitFamily).toBe("COUNT");
    expect(bare.currentQuantity).toBeUndefined();
    expect(movementModes(false, bare.hasRecipe)).toEqual(["restock"]);
  });

  it("searches by key in lower case with the query trimmed", () => {
    const names = ["Farine de froment", "Farine de sarrasin", "Lait"];
    expect(searchKept(names, (n) => n, "  FARINE ")).toHaveLength(2);
    expect(searchKept(names, (n) => n, "")).toEqual(names);
    expect(searchKept(names, (n) => n, "beurre")).toEqual([]);
  });

  it("writes the yield estimates and a movement's line", () => {
    expect(
      yieldText([
        { label: "Chocolat", possibleQuantity: 16 },
        { label: "Pâte", possibleQuantity: -3, unit: "l" },
      ]),
    ).toBe("≈ 16 de Chocolat · 0 l de Pâte");
    expect(yieldText([])).toBeNull();
    const line = movementDetail({
      id: "m",
      type: "RESTOCK",
      createdAt: new Date(2026, 7, 19, 9, 5).toISOString(),
      quantity: 10,
      unit: "kg",
      totalCost: 20000.4,
      supplier: { name: "Grossiste" },
      quantityBase: 10000,
    });
    expect(nbsp(line)).toBe("19/08 09:05 · 10 kg · 20 000 Ar · 🚚 Grossiste");
  });
});

describe("stock administration drafts", () => {
  it("moves the threshold unit to the first unit of a new family and never shows the current threshold", () => {
    const draft = newIngredientDraft(UNITS);
    expect(draft).toEqual({
      name: "",
      unitFamily: "MASS",
      supplierId: null,
      threshold: "",
      thresholdUnit: "g",
    });
    expect(withFamily({ ...draft, thresholdUnit: "kg" }, "VOLUME", UNITS).thresholdUnit).toBe("ml");
    expect(withFamily(draft, "COUNT", { MASS: UNITS.MASS }).thresholdUnit).toBe("");
    const edited = draftFromIngredient({ id: "i", name: "Lait", unitFamily: "VOLUME" }, UNITS);
    expect(edited).toEqual({
      id: "i",
      name: "Lait",
      unitFamily: "VOLUME",
      supplierId: null,
      threshold: "",
      thresholdUnit: "ml",
    });
  });

  it("leaves out an absent supplier on create and sends null on update", () => {
    const draft = { ...newIngredientDraft(UNITS), name: "  Beurre " };
    expect(ingredientCreateBody(draft)).toEqual({ name: "Beurre", unitFamily: "MASS" });
    expect(ingredientUpdateBody({ ...draft, id: "i" })).toEqual({
      name: "Beurre",
      unitFamily: "MASS",
      supplierId: null,
    });
    expect(ingredientCreateBody({ ...draft, supplierId: "f" })).toEqual({
      name: "Beurre",
      unitFamily: "MASS",
      supplierId: "f",
    });
  });

  it.each([
    ["", null],
    ["  ", null],
    ["0", null],
    ["-2", null],
    ["2,5", { set: 2.5 }],
    ["1 000", { set: 1000 }],
    ["cinq", "refused"],
  ])("a threshold typed %j asks for %o", (text, expected) => {
    const plan = thresholdPlan(text);
    expect(plan && "refused" in plan ? "refused" : plan).toEqual(expected);
  });

  it("drops an emptied supplier field and writes a supplier's contact line", () => {
    const draft = supplierDraft({ id: "f", name: "Fruits", phone: "034", email: "f@x.test" });
    expect(supplierBody({ ...draft, name: " Fruits ", phone: " " })).toEqual({
      name: "Fruits",
      email: "f@x.test",
    });
    expect(supplierContactLine({ id: "f", name: "Fruits" })).toBe("—");
    expect(supplierContactLine({ id: "f", name: "F", contactName: "Rivo", email: "r@x.test" })).toBe(
      "Rivo · r@x.test",
    );
  });
});

describe("whether a record read back after a lost answer holds what the draft sends", () => {
  it.each([
    [
      "the same ingredient",
      { id: "i", name: "Beurre", unitFamily: "MASS" },
      { name: "Beurre", unitFamily: "MASS" },
      true,
    ],
    [
      "another name",
      { id: "i", name: "Beurre", unitFamily: "MASS" },
      { name: "Beurre doux", unitFamily: "MASS" },
      false,
    ],
    [
      "a supplier chosen since",
      { id: "i", name: "Beurre", unitFamily: "MASS" },
      { name: "Beurre", unitFamily: "MASS", supplierId: "f" },
      false,
    ],
    [
      "a supplier left out since",
      { id: "i", name: "Beurre", unitFamily: "MASS", supplierId: "f", supplier: { name: "F" } },
      { name: "Beurre", unitFamily: "MASS" },
      false,
    ],
    ["the same supplier", { id: "f", name: "Fruits", phone: "034" }, { name: "Fruits", phone: "034" }, true],
    ["a phone emptied since", { id: "f", name: "Fruits", phone: "034" }, { name: "Fruits" }, false],
    ["an e-mail typed since", { id: "f", name: "Fruits" }, { name: "Fruits", email: "f@x.test" }, false],
  ] as const)("%s", (_what, record, body, holds) => {
    expect(recordHolds(record, body)).toBe(holds);
  });
});

describe("recipes and compositions", () => {
  const ingredients: Ingredient[] = [
    { id: "a", name: "Pâte", unitFamily: "VOLUME" },
    { id: "b", name: "Farine", unitFamily: "MASS" },
    { id: "c", name: "Lait", unitFamily: "VOLUME" },
  ];

  it("offers only the ingredients not linked yet, and never the parent of a composition", () => {
    const line = { ingredientId: "b", ingredient: { name: "Farine" }, quantity: 1, unit: "g" };
    expect(recipeCandidates(ingredients, [line]).map((i) => i.id)).toEqual(["a", "c"]);
    const comp = {
      componentIngredientId: "c",
      componentIngredient: { name: "Lait" },
      perQuantity: 1,
      perUnit: "l",
      quantity: 500,
      unit: "ml",
    };
    expect(componentCandidates("a", ingredients, [comp]).map((i) => i.id)).toEqual(["b"]);
    expect(componentLineText({ ...comp, perUnit: "kg", quantity: 250, unit: "g" })).toBe(
      "1 kg = 250 g de Lait",
    );
    // Decimals with the French comma.
    expect(componentLineText({ ...comp, perQuantity: 1.5, quantity: 12.25 })).toBe(
      "1,5 l = 12,25 ml de Lait",
    );
    expect(recipeLineText({ ...line, quantity: 0.15, unit: "l" })).toBe("Farine — 0,15 l");
  });

  it.each([
    ["0", "g", "500", "g", "La quantité de référence doit être positive."],
    ["0", "g", "", "", "La quantité de référence doit être positive."],
    ["1", "g", "x", "g", "Saisissez une quantité positive."],
    ["1", "", "5", "g", "Choisissez une unité."],
    ["1", "kg", "5", "", "Choisissez une unité."],
  ])("refuses a batch %s %s needing %s %s: %s", (per, perUnit, qty, unit, message) => {
    const plan = planComponent("b", per, perUnit, qty, unit);
    expect("refused" in plan && plan.refused.message).toBe(message);
  });

  it("builds a composition line and a recipe line from typed numbers", () => {
    expect(planComponent("b", "1", "l", "2,5", "g")).toEqual({
      body: { componentIngredientId: "b", perQuantity: 1, perUnit: "l", quantity: 2.5, unit: "g" },
    });
    expect(planRecipeLine("250", "g")).toEqual({ quantity: 250 });
    expect(planRecipeLine("0", "g")).toEqual({
      refused: { title: "Quantité invalide", message: "Saisissez une quantité positive." },
    });
    expect(planRecipeLine("3", "")).toEqual({
      refused: { title: "Unité requise", message: "Choisissez une unité." },
    });
  });
});
