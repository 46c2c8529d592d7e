/** How stock quantities, levels and movements are written, and the search and paging of stock lists. */
import type { StockLevel, StockMovement, Supplier, YieldEstimate } from "./stock";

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
