/**
 * The rules of the table and price-tier editor: the edit copy of one table, with its tiers as the
 * texts the person typed, and what a press on "Enregistrer" sends or refuses.
 */
import { formatMoney } from "@/models/cart";
import type { PriceTier, Table } from "@/models/tables";
import type { TableInput } from "@/services/api/poolTableService";
import { readTypedNumber } from "@/utils/typedNumber";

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
  const lastHours = last ? readTypedNumber(last.hours) : null;
  const hours = last ? Math.max(0, Math.trunc(lastHours ?? 0)) + 1 : 1;
  return { ...copy, tiers: [...copy.tiers, { hours: String(hours), price: "0" }] };
}

export function withoutTier(copy: EditCopy, index: number): EditCopy {
  return { ...copy, tiers: copy.tiers.filter((_, i) => i !== index) };
}

export function withTier(copy: EditCopy, index: number, change: Partial<Pick<TierDraft, "hours" | "price">>) {
  return { ...copy, tiers: copy.tiers.map((t, i) => (i === index ? { ...t, ...change } : t)) };
}

export type SavePlan =
  | { kind: "refused"; title: string; message: string }
  /** `sorted` is the edit copy with its tiers in the order they are sent. */
  | { kind: "send"; input: TableInput; sorted: EditCopy };

const refused = (message: string): SavePlan => ({ kind: "refused", title: "Validation", message });

/**
 * What "Enregistrer" does: refuse a blank name, a tier whose hours are not a whole number of at
 * least 0 or whose price is not a whole, non-negative ariary amount, and a table without a 1-hour
 * tier; otherwise send the trimmed name and the tiers sorted by hours (equal hours keep their order).
 */
export function planTableSave(copy: EditCopy, storeId: string): SavePlan {
  const name = copy.name.trim();
  if (name === "") return refused("Le nom de la table est requis");
  const read: { draft: TierDraft; tier: PriceTier }[] = [];
  for (const [index, draft] of copy.tiers.entries()) {
    const row = index + 1;
    const hours = readTypedNumber(draft.hours);
    if (hours === null) return refused(`Palier ${row} : indiquez un nombre d'heures`);
    if (!Number.isInteger(hours) || hours < 0)
      return refused(`Palier ${row} : le nombre d'heures doit être un entier positif ou nul`);
    const price = readTypedNumber(draft.price);
    if (price === null) return refused(`Palier ${row} : indiquez un prix`);
    if (!Number.isInteger(price) || price < 0)
      return refused(`Palier ${row} : le prix doit être un montant entier en ariary, positif ou nul`);
    read.push({ draft, tier: { ...draft.source, hours, totalPrice: price } });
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
