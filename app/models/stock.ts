/**
 * The stock records of the back-end (ingredients, suppliers, levels, movements, recipes and
 * compositions), their labels, the bodies the screens send, and the default units. How they are
 * written is in `stockFormat`, the movement sheet's rules in `stockMovement`, the administration's
 * drafts, recipes and compositions in `stockAdmin`.
 */

export type { MenuItemCost } from "@/models/catalogue";

export type UnitFamily = "MASS" | "VOLUME" | "COUNT";

/** The families in the order their chips show them. */
export const UNIT_FAMILIES: readonly UnitFamily[] = ["MASS", "VOLUME", "COUNT"];

export const UNIT_FAMILY_LABELS: Record<UnitFamily, string> = {
  MASS: "Poids",
  VOLUME: "Volume",
  COUNT: "Comptage",
};

export interface UnitDefinition {
  /** The code sent back in bodies. */
  unit: string;
  /** The text of its chip. */
  label: string;
}

/** The units of each family, in the back-end's order; a family without an entry has no units. */
export type UnitDefinitions = Partial<Record<UnitFamily, UnitDefinition[]>>;

export interface Ingredient {
  id: string;
  name: string;
  unitFamily: UnitFamily;
  supplierId?: string;
  supplier?: { name: string };
}

export interface Supplier {
  id: string;
  name: string;
  contactName?: string;
  phone?: string;
  email?: string;
  address?: string;
}

export interface RecipeLine {
  ingredientId: string;
  ingredient: { name: string };
  quantity: number;
  unit: string;
}

export interface StockLevel {
  ingredientId: string;
  name: string;
  unitFamily: UnitFamily;
  supplier?: { id: string; name: string };
  displayQuantity: number;
  displayUnit: string;
  quantityBase: number;
  /** 0 = no threshold. */
  lowStockThresholdBase: number;
  isLow: boolean;
  /** The ingredient has a composition, so it can be produced. */
  hasRecipe: boolean;
}

export interface ShoppingLine {
  ingredientId: string;
  ingredientName: string;
  suggestedQuantity: number;
  suggestedUnit: string;
  supplier?: { id: string; name: string; phone?: string };
}

export type StockMovementType =
  | "RESTOCK"
  | "SALE_DEDUCTION"
  | "SALE_RESTORE"
  | "ADJUSTMENT"
  | "LOSS"
  | "PRODUCTION_CONSUME"
  | "PRODUCTION_YIELD";

export const MOVEMENT_LABELS: Record<StockMovementType, string> = {
  RESTOCK: "Réapprovisionnement",
  SALE_DEDUCTION: "Vente",
  SALE_RESTORE: "Annulation (restauré)",
  ADJUSTMENT: "Ajustement",
  LOSS: "Perte",
  PRODUCTION_CONSUME: "Utilisé pour une production",
  PRODUCTION_YIELD: "Production",
};

export const MOVEMENT_ICONS: Record<StockMovementType, string> = {
  RESTOCK: "📦",
  SALE_DEDUCTION: "🥞",
  SALE_RESTORE: "↩️",
  ADJUSTMENT: "🛠",
  LOSS: "🗑",
  PRODUCTION_CONSUME: "🧑‍🍳",
  PRODUCTION_YIELD: "🧑‍🍳",
};

export interface StockMovement {
  id: string;
  type: StockMovementType;
  createdAt: string;
  quantity?: number;
  unit?: string;
  totalCost?: number;
  supplier?: { name: string };
  note?: string;
  /** The signed change of the level, in the base unit. */
  quantityBase: number;
}

export interface YieldEstimate {
  label: string;
  possibleQuantity: number;
  unit?: string;
}

export interface IngredientComponent {
  componentIngredientId: string;
  componentIngredient: { name: string };
  perQuantity: number;
  perUnit: string;
  quantity: number;
  unit: string;
}

// ---- Write bodies (keys in the order they are written) ----

export interface IngredientCreateBody {
  name: string;
  unitFamily: UnitFamily;
  supplierId?: string;
}

export interface IngredientUpdateBody {
  name: string;
  unitFamily: UnitFamily;
  supplierId: string | null;
}

export interface SupplierBody {
  name: string;
  contactName?: string;
  phone?: string;
  email?: string;
  address?: string;
}

export interface CompositionLineBody {
  componentIngredientId: string;
  perQuantity: number;
  perUnit: string;
  quantity: number;
  unit: string;
}

export interface RestockBody {
  storeId: string;
  ingredientId: string;
  quantity: number;
  unit: string;
  totalCost?: number;
  unitCost?: number;
  supplierId?: string;
  note?: string;
}

export interface AdjustmentBody {
  storeId: string;
  ingredientId: string;
  newQuantity: number;
  unit: string;
  note?: string;
}

export interface LossBody {
  storeId: string;
  ingredientId: string;
  quantity: number;
  unit: string;
  reason: string;
}

export interface ThresholdBody {
  storeId: string;
  ingredientId: string;
  threshold: number;
  unit: string;
}

export interface ProductionBody {
  storeId: string;
  ingredientId: string;
  quantity: number;
  unit: string;
  note?: string;
}

// ---- Units ----

export function unitsOf(units: UnitDefinitions | null | undefined, family: UnitFamily): UnitDefinition[] {
  return units?.[family] ?? [];
}

/** The default unit of recipe lines, compositions and thresholds: the family's first, or "". */
export function firstUnit(units: UnitDefinitions | null | undefined, family: UnitFamily): string {
  return unitsOf(units, family)[0]?.unit ?? "";
}

/** The default unit of a stock movement: the family's last, or "". */
export function lastUnit(units: UnitDefinitions | null | undefined, family: UnitFamily): string {
  const list = unitsOf(units, family);
  return list[list.length - 1]?.unit ?? "";
}
