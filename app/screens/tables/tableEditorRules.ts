/**
 * The rules of the table and price-tier editor: the edit copy of one table, with its tiers as the
 * texts the person typed, and what a press on "Enregistrer" sends or refuses.
 */
import { formatMoney } from "@/models/cart";
import type { PriceTier, Table } from "@/models/tables";
import type { TableInput } from "@/queries/tables";

/**
 * A tier's hours or price as typed: every character that is not a digit is dropped ("15 000",
 * "15.000" and "15,000" all give 15000), and nothing left gives 0.
 */
export function readTierNumber(text: string): number {
  const digits = text.replace(/\D/gu, "");
  return digits === "" ? 0 : Number(digits);
}

/** What a tier's hours or price field shows for a typed text: its digits, as typed, without leading zeros. */
export function tierText(text: string): string {
  return text.replace(/\D/gu, "").replace(/^0+(?=\d)/u, "") || "0";
}

/** One tier row of the editor: the typed texts and, for a tier read from the back-end, the tier itself. */
export interface TierDraft {
  hours: string;
  price: string;
  /** The back-end's tier this row was made from; its other members are sent back unchanged. */
  source?: PriceTier;
}

export interface EditCopy {
  /** Absent for a new table. */
  id?: string;
  name: string;
  tiers: TierDraft[];
}

export const BASE_TIER_MESSAGE = "Un palier pour 1h est requis (sert de base au prorata sous 1h)";

const baseTier = (): TierDraft => ({ hours: "1", price: "0" });

export function newEditCopy(): EditCopy {
  return { name: "", tiers: [baseTier()] };
}

export function editCopyOf(table: Table): EditCopy {
  const tiers = Array.isArray(table.tiers) ? table.tiers : [];
  return {
    id: table.id,
    name: table.name,
    tiers:
      tiers.length > 0
        ? tiers.map((t) => ({ hours: String(t.hours), price: String(t.totalPrice), source: t }))
        : [baseTier()],
  };
}

/** "+ Palier": one hour more than the last tier (1 when there is none), at 0 Ar. */
export function withAddedTier(copy: EditCopy): EditCopy {
  const last = copy.tiers.at(-1);
  const hours = last ? readTierNumber(last.hours) + 1 : 1;
  return { ...copy, tiers: [...copy.tiers, { hours: String(hours), price: "0" }] };
}

export function withoutTier(copy: EditCopy, index: number): EditCopy {
  return { ...copy, tiers: copy.tiers.filter((_, i) => i !== index) };
}

/** A typed hours or price: the field then shows the digits it reads. */
export function withTier(copy: EditCopy, index: number, field: "hours" | "price", text: string) {
  const shown = tierText(text);
  return { ...copy, tiers: copy.tiers.map((t, i) => (i === index ? { ...t, [field]: shown } : t)) };
}

export type SavePlan =
  | { kind: "refused"; title: string; message: string }
  /** `sorted` is the edit copy with its tiers in the order they are sent. */
  | { kind: "send"; input: TableInput; sorted: EditCopy };

const refused = (message: string): SavePlan => ({ kind: "refused", title: "Validation", message });

/** The most a tier may hold, as the back-end accepts it. */
export const TIER_MAX_HOURS = 24;
export const TIER_MAX_PRICE = 1_000_000_000;

/** The refusal of one tier, named by its place in the editor (first = 1), or null. */
function tierRefusal(tier: PriceTier, place: number): string | null {
  if (tier.hours > TIER_MAX_HOURS) return `Palier ${place} : ${TIER_MAX_HOURS} heures au plus`;
  if (tier.totalPrice > TIER_MAX_PRICE) return `Palier ${place} : ${formatMoney(TIER_MAX_PRICE)} au plus`;
  return null;
}

/**
 * What "Enregistrer" does: refuse a blank name and a table without a 1-hour tier; otherwise send the
 * trimmed name and the tiers sorted by hours (equal hours keep their order).
 */
export function planTableSave(copy: EditCopy, storeId: string): SavePlan {
  const name = copy.name.trim();
  if (name === "") return refused("Le nom de la table est requis");
  const read = copy.tiers.map((draft) => ({
    draft,
    tier: { ...draft.source, hours: readTierNumber(draft.hours), totalPrice: readTierNumber(draft.price) },
  }));
  for (const [index, r] of read.entries()) {
    const refusal = tierRefusal(r.tier, index + 1);
    if (refusal) return refused(refusal);
  }
  if (!read.some((r) => r.tier.hours === 1)) return refused(BASE_TIER_MESSAGE);
  // Array.prototype.sort is stable: tiers of equal hours keep the order they were typed in.
  const sorted = [...read].sort((a, b) => a.tier.hours - b.tier.hours);
  const input: TableInput = { storeId, name, tiers: sorted.map((r) => r.tier) };
  if (copy.id !== undefined) input.id = copy.id;
  return { kind: "send", input, sorted: { ...copy, tiers: sorted.map((r) => r.draft) } };
}

/** A table's tiers as its row shows them: "1h: 10 000 Ar  ·  2h: 18 000 Ar". */
export function tiersLine(tiers: readonly PriceTier[] | undefined): string {
  return (tiers ?? []).map((t) => `${t.hours}h: ${formatMoney(t.totalPrice)}`).join("  ·  ");
}
