/** The stock screen's tabs and the movement sheet: its modes, its ingredient, and the plan of a movement. */
import { readTypedNumber } from "@/utils/typedNumber";
import type {
  AdjustmentBody,
  LossBody,
  ProductionBody,
  RestockBody,
  ShoppingLine,
  StockLevel,
  UnitFamily,
} from "./stock";

// ---- The stock screen's tabs and the movement sheet ----

export type StockScreenTab = "stock" | "shopping" | "manage";

export function stockTabs(isAdmin: boolean, shoppingCount: number): { key: StockScreenTab; label: string }[] {
  const tabs: { key: StockScreenTab; label: string }[] = [
    { key: "stock", label: "Stock" },
    { key: "shopping", label: shoppingCount > 0 ? `À racheter (${shoppingCount})` : "À racheter" },
  ];
  if (isAdmin) tabs.push({ key: "manage", label: "Gérer" });
  return tabs;
}

export type MovementMode = "restock" | "loss" | "adjust" | "produce";

export const MOVEMENT_MODE_LABELS: Record<MovementMode, string> = {
  restock: "📦 Réapprovisionner",
  loss: "🗑 Déclarer une perte",
  adjust: "🛠 Réajuster",
  produce: "🧑‍🍳 Produire",
};

/** The modes a user may use: losses and adjustments for administrators, production for a composed ingredient. */
export function movementModes(isAdmin: boolean, hasRecipe: boolean | undefined): MovementMode[] {
  const modes: MovementMode[] = ["restock"];
  if (isAdmin) modes.push("loss", "adjust");
  if (hasRecipe) modes.push("produce");
  return modes;
}

/** The ingredient a movement sheet is opened for. */
export interface SheetIngredient {
  id: string;
  name: string;
  unitFamily: UnitFamily;
  defaultSupplierId?: string;
  currentQuantity?: number;
  currentUnit?: string;
  hasRecipe?: boolean;
}

export function sheetFromLevel(level: StockLevel): SheetIngredient {
  return {
    id: level.ingredientId,
    name: level.name,
    unitFamily: level.unitFamily,
    defaultSupplierId: level.supplier?.id,
    currentQuantity: level.displayQuantity,
    currentUnit: level.displayUnit,
    hasRecipe: level.hasRecipe,
  };
}

/** A shopping line takes its family and quantity from the loaded level of its ingredient (none: COUNT). */
export function sheetFromShopping(line: ShoppingLine, levels: readonly StockLevel[]): SheetIngredient {
  const level = levels.find((l) => l.ingredientId === line.ingredientId);
  return {
    id: line.ingredientId,
    name: line.ingredientName,
    unitFamily: level?.unitFamily ?? "COUNT",
    defaultSupplierId: line.supplier?.id,
    currentQuantity: level?.displayQuantity,
    currentUnit: level?.displayUnit,
    hasRecipe: level?.hasRecipe,
  };
}

export type RestockCostMode = "total" | "unit";

export interface MovementInput {
  storeId: string;
  ingredientId: string;
  quantityText: string;
  unit: string;
  costMode: RestockCostMode;
  costText: string;
  supplierId: string | null;
  noteText: string;
  reasonText: string;
}

export interface Refusal {
  title: string;
  message: string;
}

export type MovementPlan =
  | { refused: Refusal }
  | { mode: "restock"; body: RestockBody }
  | { mode: "loss"; body: LossBody }
  | { mode: "adjust"; body: AdjustmentBody }
  | { mode: "produce"; body: ProductionBody };

export const QUANTITY_POSITIVE: Refusal = {
  title: "Quantité invalide",
  message: "Saisissez une quantité positive.",
};
export const UNIT_REQUIRED: Refusal = { title: "Unité requise", message: "Choisissez une unité." };
export const COST_INVALID: Refusal = {
  title: "Coût invalide",
  message: "Saisissez le coût en chiffres (ex : 40000), ou laissez-le vide.",
};
export const THRESHOLD_INVALID: Refusal = {
  title: "Seuil invalide",
  message: "Saisissez le seuil en chiffres (ex : 5), ou laissez-le vide.",
};

export function trimmedOrAbsent(text: string): string | undefined {
  const t = text.trim();
  return t === "" ? undefined : t;
}

/** A typed number above 0, or null. */
export function positiveNumber(text: string): number | null {
  const n = readTypedNumber(text);
  return n !== null && n > 0 ? n : null;
}

/**
 * Checks a movement in the order the sheet asks for it and builds the body it sends. A text that
 * gives no number is refused here: nothing is sent in its place.
 */
export function planMovement(mode: MovementMode, input: MovementInput): MovementPlan {
  const { storeId, ingredientId, unit } = input;
  const note = trimmedOrAbsent(input.noteText);
  if (mode === "adjust") {
    const counted = readTypedNumber(input.quantityText);
    if (counted === null || counted < 0)
      return { refused: { title: "Quantité invalide", message: "Saisissez la quantité réelle constatée." } };
    if (!unit) return { refused: UNIT_REQUIRED };
    return { mode, body: { storeId, ingredientId, newQuantity: counted, unit, ...(note ? { note } : {}) } };
  }
  const quantity = positiveNumber(input.quantityText);
  if (quantity === null) return { refused: QUANTITY_POSITIVE };
  if (!unit) return { refused: UNIT_REQUIRED };
  if (mode === "loss") {
    const reason = input.reasonText.trim();
    if (reason === "")
      return {
        refused: { title: "Motif requis", message: "Indiquez le motif de la perte (casse, péremption…)." },
      };
    return { mode, body: { storeId, ingredientId, quantity, unit, reason } };
  }
  if (mode === "produce") {
    return { mode, body: { storeId, ingredientId, quantity, unit, ...(note ? { note } : {}) } };
  }
  const body: RestockBody = { storeId, ingredientId, quantity, unit };
  if (input.costText.trim() !== "") {
    const cost = readTypedNumber(input.costText);
    if (cost === null || cost < 0) return { refused: COST_INVALID };
    if (input.costMode === "total") body.totalCost = cost;
    else body.unitCost = cost;
  }
  if (input.supplierId) body.supplierId = input.supplierId;
  if (note) body.note = note;
  return { mode, body };
}

/** The headline of a movement refused once its sheet was closed, naming the ingredient. */
export function movementRefusal(mode: MovementMode, name: string): string {
  const what: Record<MovementMode, string> = {
    restock: `Réassort de ${name} refusé`,
    loss: `Perte de ${name} refusée`,
    adjust: `Ajustement de ${name} refusé`,
    produce: `Production de ${name} refusée`,
  };
  return what[mode];
}

export const MOVEMENT_FAILURE: Record<MovementMode, string> = {
  restock: "Impossible d'enregistrer le réapprovisionnement",
  loss: "Impossible d'enregistrer la perte",
  adjust: "Impossible d'enregistrer l'ajustement",
  produce: "Impossible d'enregistrer la production",
};
