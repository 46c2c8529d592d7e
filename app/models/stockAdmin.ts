/** The drafts and bodies of the stock administration (ingredients, suppliers), recipes and compositions. */
import { readTypedNumber } from "@/utils/typedNumber";
import {
  type CompositionLineBody,
  firstUnit,
  type Ingredient,
  type IngredientComponent,
  type IngredientCreateBody,
  type IngredientUpdateBody,
  type RecipeLine,
  type Supplier,
  type SupplierBody,
  type UnitDefinitions,
  type UnitFamily,
} from "./stock";
import {
  positiveNumber,
  QUANTITY_POSITIVE,
  type Refusal,
  THRESHOLD_INVALID,
  trimmedOrAbsent,
  UNIT_REQUIRED,
} from "./stockMovement";

// ---- Stock administration ----

export interface IngredientDraft {
  id?: string;
  name: string;
  unitFamily: UnitFamily;
  supplierId: string | null;
  threshold: string;
  thresholdUnit: string;
}

export function newIngredientDraft(units: UnitDefinitions | null | undefined): IngredientDraft {
  return {
    name: "",
    unitFamily: "MASS",
    supplierId: null,
    threshold: "",
    thresholdUnit: firstUnit(units, "MASS"),
  };
}

/** Editing starts from the ingredient; its current threshold is never shown. */
export function draftFromIngredient(
  ingredient: Ingredient,
  units: UnitDefinitions | null | undefined,
): IngredientDraft {
  return {
    id: ingredient.id,
    name: ingredient.name,
    unitFamily: ingredient.unitFamily,
    supplierId: ingredient.supplierId ?? null,
    threshold: "",
    thresholdUnit: firstUnit(units, ingredient.unitFamily),
  };
}

/** A new family moves the threshold unit to the family's first unit. */
export function withFamily(
  draft: IngredientDraft,
  family: UnitFamily,
  units: UnitDefinitions | null | undefined,
): IngredientDraft {
  return { ...draft, unitFamily: family, thresholdUnit: firstUnit(units, family) };
}

export function ingredientCreateBody(draft: IngredientDraft): IngredientCreateBody {
  return {
    name: draft.name.trim(),
    unitFamily: draft.unitFamily,
    ...(draft.supplierId ? { supplierId: draft.supplierId } : {}),
  };
}

export function ingredientUpdateBody(draft: IngredientDraft): IngredientUpdateBody {
  return { name: draft.name.trim(), unitFamily: draft.unitFamily, supplierId: draft.supplierId ?? null };
}

/**
 * What the threshold text asks for: nothing when blank, zero or negative (a threshold is never
 * removed from here), a threshold above 0, or a refusal when the text gives no number.
 */
export function thresholdPlan(text: string): { set: number } | { refused: Refusal } | null {
  if (text.trim() === "") return null;
  const n = readTypedNumber(text);
  if (n === null) return { refused: THRESHOLD_INVALID };
  return n > 0 ? { set: n } : null;
}

export interface SupplierDraft {
  id?: string;
  name: string;
  contactName: string;
  phone: string;
  email: string;
  address: string;
}

export function supplierDraft(s?: Supplier): SupplierDraft {
  return {
    id: s?.id,
    name: s?.name ?? "",
    contactName: s?.contactName ?? "",
    phone: s?.phone ?? "",
    email: s?.email ?? "",
    address: s?.address ?? "",
  };
}

/** Every field trimmed; a blank one is left out, on update as on create. */
export function supplierBody(draft: SupplierDraft): SupplierBody {
  const body: SupplierBody = { name: draft.name.trim() };
  for (const key of ["contactName", "phone", "email", "address"] as const) {
    const value = trimmedOrAbsent(draft[key]);
    if (value !== undefined) body[key] = value;
  }
  return body;
}

/**
 * Whether a record made by an earlier attempt holds every value the draft now sends (a field left
 * out of the body is absent from the record too): read back after a lost answer, a record that does
 * not is brought to the draft by an update.
 */
export function recordHolds(
  record: Partial<Ingredient> | Partial<Supplier>,
  body: IngredientCreateBody | SupplierBody,
): boolean {
  const made = record as Record<string, unknown>;
  const sent = body as unknown as Record<string, unknown>;
  const fields = "unitFamily" in body ? INGREDIENT_FIELDS : SUPPLIER_FIELDS;
  return fields.every((field) => (made[field] ?? undefined) === (sent[field] ?? undefined));
}

const INGREDIENT_FIELDS = ["name", "unitFamily", "supplierId"] as const;
const SUPPLIER_FIELDS = ["name", "contactName", "phone", "email", "address"] as const;

// ---- Recipes and compositions ----

/** The ingredients not yet in the recipe. */
export function recipeCandidates(
  ingredients: readonly Ingredient[],
  lines: readonly RecipeLine[],
): Ingredient[] {
  const linked = new Set(lines.map((l) => l.ingredientId));
  return ingredients.filter((i) => !linked.has(i.id));
}

/** Every ingredient but the parent and those already in its composition. */
export function componentCandidates(
  parentId: string,
  ingredients: readonly Ingredient[],
  lines: readonly IngredientComponent[],
): Ingredient[] {
  const linked = new Set(lines.map((l) => l.componentIngredientId));
  return ingredients.filter((i) => i.id !== parentId && !linked.has(i.id));
}

/** A stored quantity written as it is, with the French decimal comma: "0,15". */
export function plainQuantity(quantity: number): string {
  return String(quantity).replace(".", ",");
}

export function recipeLineText(line: RecipeLine): string {
  return `${line.ingredient.name} — ${plainQuantity(line.quantity)} ${line.unit}`;
}

export function componentLineText(line: IngredientComponent): string {
  return `${plainQuantity(line.perQuantity)} ${line.perUnit} = ${plainQuantity(line.quantity)} ${line.unit} de ${line.componentIngredient.name}`;
}

/** The quantity and unit of a new recipe line, or the refusal to show. */
export function planRecipeLine(
  quantityText: string,
  unit: string,
): { quantity: number } | { refused: Refusal } {
  const quantity = positiveNumber(quantityText);
  if (quantity === null) return { refused: QUANTITY_POSITIVE };
  if (!unit) return { refused: UNIT_REQUIRED };
  return { quantity };
}

export function planComponent(
  componentId: string,
  perText: string,
  perUnit: string,
  quantityText: string,
  unit: string,
): { body: CompositionLineBody } | { refused: Refusal } {
  const perQuantity = positiveNumber(perText);
  if (perQuantity === null)
    return {
      refused: { title: "Quantité invalide", message: "La quantité de référence doit être positive." },
    };
  const quantity = positiveNumber(quantityText);
  if (quantity === null) return { refused: QUANTITY_POSITIVE };
  if (!perUnit || !unit) return { refused: UNIT_REQUIRED };
  return { body: { componentIngredientId: componentId, perQuantity, perUnit, quantity, unit } };
}
