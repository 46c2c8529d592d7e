/**
 * The stock records of the back-end (ingredients, suppliers, levels, movements, recipes and
 * compositions), their labels, and the pure rules of the stock screens: reading typed quantities,
 * the bodies the screens send, the default units, and how a level or a movement is written.
 */
import { readTypedNumber } from "@/utils/typedNumber";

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

// ---- Writing quantities ----

/** Rounded to two decimals, halves upwards. */
export function round2(value: number): number {
  return Math.round(value * 100) / 100;
}

const FR_MG = new Intl.NumberFormat("fr-MG");

/** "1,5 kg": the quantity to two decimals in the Malagasy French format, a space and the unit. */
export function formatStockQuantity(quantity: number, unit?: string): string {
  const text = FR_MG.format(round2(quantity));
  return unit ? `${text} ${unit}` : text;
}

/** The change of a movement: "+" for 0 or more, two decimals written plainly, no unit. */
export function formatDelta(quantityBase: number): { text: string; gain: boolean } {
  const gain = quantityBase >= 0;
  const rounded = round2(quantityBase);
  return { text: `${gain ? "+" : ""}${Object.is(rounded, -0) ? "-0" : String(rounded)}`, gain };
}

export const LEVEL_COLOURS = { low: "#DC2626", under: "#D97706", fine: "#16A34A" } as const;

/**
 * The level bar: with a threshold t the fill is quantity ÷ 2t (kept between 0 and 1, so a level at
 * its threshold fills half), without one it is full; never narrower than 4 %.
 */
export function levelBar(level: Pick<StockLevel, "quantityBase" | "lowStockThresholdBase" | "isLow">): {
  widthPercent: number;
  colour: string;
} {
  const t = level.lowStockThresholdBase;
  const fill = t > 0 ? Math.min(1, Math.max(0, level.quantityBase / (2 * t))) : 1;
  const colour = level.isLow
    ? LEVEL_COLOURS.low
    : t > 0 && fill < 1
      ? LEVEL_COLOURS.under
      : LEVEL_COLOURS.fine;
  return { widthPercent: Math.max(4, 100 * fill), colour };
}

const MOVEMENT_TIME = new Intl.DateTimeFormat("fr-FR", {
  day: "2-digit",
  month: "2-digit",
  hour: "2-digit",
  minute: "2-digit",
});
const FR_MG_WHOLE = new Intl.NumberFormat("fr-MG", { maximumFractionDigits: 0 });

/** The grey line of a history row: date and time, quantity, cost and supplier when given. */
export function movementDetail(m: StockMovement): string {
  const parts: string[] = [];
  const at = new Date(m.createdAt);
  parts.push(Number.isNaN(at.getTime()) ? m.createdAt : MOVEMENT_TIME.format(at));
  if (m.quantity !== undefined && m.quantity !== null && m.unit)
    parts.push(formatStockQuantity(m.quantity, m.unit));
  if (typeof m.totalCost === "number") parts.push(`${FR_MG_WHOLE.format(Math.round(m.totalCost))} Ar`);
  let text = parts.join(" · ");
  if (m.supplier?.name) text += ` · 🚚 ${m.supplier.name}`;
  return text;
}

/** "≈ 16 Chocolat · 2 l de Pâte", or null when there is no estimate. */
export function yieldText(estimates: readonly YieldEstimate[]): string | null {
  if (estimates.length === 0) return null;
  const parts = estimates.map((e) => {
    const n = Math.max(0, e.possibleQuantity);
    return `${formatStockQuantity(n)}${e.unit ? ` ${e.unit}` : ""} de ${e.label}`;
  });
  return `≈ ${parts.join(" · ")}`;
}

/** "contact · phone · email" of a supplier, or "—" when none is given. */
export function supplierContactLine(s: Supplier): string {
  const parts = [s.contactName, s.phone, s.email].filter((p): p is string => !!p && p.trim() !== "");
  return parts.length > 0 ? parts.join(" · ") : "—";
}

export function noMatchText(query: string): string {
  return `Aucun ingrédient ne correspond à "${query}".`;
}

// ---- Search and paging ----

export const STOCK_PAGE_SIZE = 30;
/** A list longer than this gets a search box. */
export const SEARCH_FROM = 6;

/** The items whose key, in lower case, holds the trimmed lower-case query (all when it is empty). */
export function searchKept<T>(items: readonly T[], key: (item: T) => string, query: string): T[] {
  const q = query.trim().toLowerCase();
  if (q === "") return [...items];
  return items.filter((item) => key(item).toLowerCase().includes(q));
}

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

function trimmedOrAbsent(text: string): string | undefined {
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
