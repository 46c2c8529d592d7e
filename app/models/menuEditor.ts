/**
 * Rules of the menu editor: reading what the administrator typed into the write bodies of the
 * catalogue, the per-store save plan, and the figures of the cost and margin panel. Every typed
 * number is read with its blanks removed and its first "," as "."; a text that gives no number is
 * refused with a French message naming the field (or the store) instead of being sent.
 */
import type {
  Category,
  CategoryCreateBody,
  CategoryUpdateBody,
  MenuItem,
  MenuItemCreateBody,
  MenuItemUpdateBody,
  ModifierGroup,
  ModifierGroupBody,
  ModifierOptionAddBody,
  StoreMenuOverride,
  StoreMenuOverrideBody,
} from "@/models/catalogue";
import { AMOUNT_CEILING } from "@/models/shift";
import { isBlankText, readTypedNumber } from "@/utils/typedNumber";

export type Built<T> = { ok: true; body: T } | { ok: false; error: string };

type NumberReading = { ok: true; value: number | null } | { ok: false; error: string };

const EXAMPLE = "saisissez un nombre, par exemple 12000 ou 2,5";
const ceilingText = `${new Intl.NumberFormat("fr-FR").format(AMOUNT_CEILING)} Ar`;

function fieldName(label: string): string {
  return `Le champ « ${label} »`;
}

/** How the store's price is named in a refusal. */
export function storeFieldName(storeName: string): string {
  return `Le prix du magasin « ${storeName} »`;
}

interface ReadRule {
  /** What a blank text gives. */
  blank: number | null;
  /** Refuse a value below 0 (prices). */
  nonNegative?: boolean;
  /** Refuse a value with decimals (counts). */
  integer?: boolean;
}

/** Reads one typed number; `subject` names the field in the refusal ("Le champ « Prix »"). */
function readNumber(text: string, subject: string, rule: ReadRule): NumberReading {
  if (isBlankText(text)) return { ok: true, value: rule.blank };
  const value = readTypedNumber(text);
  if (value === null) return { ok: false, error: `${subject} n'est pas un nombre : ${EXAMPLE}.` };
  if (rule.nonNegative && value < 0) return { ok: false, error: `${subject} ne peut pas être négatif.` };
  if (rule.integer && !Number.isInteger(value))
    return { ok: false, error: `${subject} doit être un nombre entier.` };
  if (Math.abs(value) > AMOUNT_CEILING) return { ok: false, error: `${subject} : ${ceilingText} au plus.` };
  return { ok: true, value };
}

const PRICE: ReadRule = { blank: 0, nonNegative: true };

// Articles.

export interface ItemForm {
  categoryId: string;
  name: string;
  description: string;
  price: string;
  packagingPrice: string;
  isDeliverable: boolean;
  mediaUrl: string;
}

export const PRICE_LABEL = "Prix";
export const PACKAGING_LABEL = "Prix emballage (Ar — ajouté si livraison/emporter)";

export function emptyItemForm(categoryId = ""): ItemForm {
  return {
    categoryId,
    name: "",
    description: "",
    price: "",
    packagingPrice: "",
    isDeliverable: true,
    mediaUrl: "",
  };
}

/** The sheet's fields filled from the article as read. */
export function itemFormOf(item: MenuItem, categoryId: string): ItemForm {
  return {
    categoryId,
    name: item.name,
    description: item.description ?? "",
    price: String(item.price),
    packagingPrice: String(item.packagingPrice ?? 0),
    isDeliverable: item.isDeliverable ?? true,
    mediaUrl: item.mediaUrl ?? "",
  };
}

function readPrices(
  form: ItemForm,
): { ok: true; price: number; packaging: number } | { ok: false; error: string } {
  const price = readNumber(form.price, fieldName("Prix"), PRICE);
  if (!price.ok) return price;
  const packaging = readNumber(form.packagingPrice, fieldName("Prix emballage"), PRICE);
  if (!packaging.ok) return packaging;
  return { ok: true, price: price.value ?? 0, packaging: packaging.value ?? 0 };
}

export function itemCreateBody(form: ItemForm): Built<MenuItemCreateBody> {
  const prices = readPrices(form);
  if (!prices.ok) return prices;
  const body: MenuItemCreateBody = { categoryId: form.categoryId, name: form.name } as MenuItemCreateBody;
  const description = form.description.trim();
  if (description) body.description = description;
  body.price = prices.price;
  body.packagingPrice = prices.packaging;
  body.isDeliverable = form.isDeliverable;
  const mediaUrl = form.mediaUrl.trim();
  if (mediaUrl) {
    body.mediaUrl = mediaUrl;
    body.mediaType = "IMAGE";
  }
  return { ok: true, body };
}

export function itemUpdateBody(form: ItemForm, isAvailable: boolean): Built<MenuItemUpdateBody> {
  const prices = readPrices(form);
  if (!prices.ok) return prices;
  const mediaUrl = form.mediaUrl.trim();
  const body = {
    categoryId: form.categoryId,
    name: form.name,
    description: form.description,
    price: prices.price,
    packagingPrice: prices.packaging,
    isDeliverable: form.isDeliverable,
  } as MenuItemUpdateBody;
  if (mediaUrl) body.mediaUrl = mediaUrl;
  body.mediaType = mediaUrl ? "IMAGE" : null;
  body.isAvailable = isAvailable;
  return { ok: true, body };
}

// Option groups and options.

export interface GroupForm {
  name: string;
  required: boolean;
  multiSelect: boolean;
  maxPerOption: string;
}

export const emptyGroupForm = (): GroupForm => ({
  name: "",
  required: false,
  multiSelect: true,
  maxPerOption: "",
});

export function groupFormOf(group: ModifierGroup): GroupForm {
  return {
    name: group.name,
    required: group.required,
    multiSelect: group.multiSelect,
    maxPerOption: group.maxPerOption === null ? "" : String(group.maxPerOption),
  };
}

export function groupBody(form: GroupForm): Built<ModifierGroupBody> {
  const max = readNumber(form.maxPerOption, fieldName("Qté max par option"), {
    blank: null,
    nonNegative: true,
    integer: true,
  });
  if (!max.ok) return max;
  return {
    ok: true,
    body: {
      name: form.name,
      required: form.required,
      multiSelect: form.multiSelect,
      maxPerOption: max.value,
    },
  };
}

export interface OptionForm {
  name: string;
  priceAdjustment: string;
  imageUrl: string;
  availableForDelivery: boolean;
}

export const emptyOptionForm = (): OptionForm => ({
  name: "",
  priceAdjustment: "",
  imageUrl: "",
  availableForDelivery: true,
});

export function optionBody(form: OptionForm): Built<ModifierOptionAddBody> {
  const adjustment = readNumber(form.priceAdjustment, fieldName("Supplément prix"), { blank: 0 });
  if (!adjustment.ok) return adjustment;
  const imageUrl = form.imageUrl.trim();
  return {
    ok: true,
    body: {
      name: form.name,
      priceAdjustment: adjustment.value,
      imageUrl: imageUrl === "" ? null : imageUrl,
      availableForDelivery: form.availableForDelivery,
    },
  };
}

/** "2 option(s) · obligatoire · unique · max 2x". */
export function groupSummary(group: ModifierGroup): string {
  let text = `${group.options.length} option(s) · ${group.required ? "obligatoire" : "optionnel"} · ${
    group.multiSelect ? "multi" : "unique"
  }`;
  if (group.maxPerOption) text += ` · max ${group.maxPerOption}x`;
  return text;
}

// Categories.

export interface CategoryForm {
  name: string;
  imageUrl: string;
  sortOrder: string;
  isVisible: boolean;
}

export const emptyCategoryForm = (): CategoryForm => ({
  name: "",
  imageUrl: "",
  sortOrder: "0",
  isVisible: true,
});

export function categoryFormOf(category: Category): CategoryForm {
  return {
    name: category.name,
    imageUrl: category.imageUrl ?? "",
    sortOrder: String(category.sortOrder),
    isVisible: category.isVisible,
  };
}

function readSortOrder(form: CategoryForm): NumberReading {
  return readNumber(form.sortOrder, fieldName("Ordre d'affichage"), { blank: 0 });
}

export function categoryCreateBody(form: CategoryForm): Built<CategoryCreateBody> {
  const order = readSortOrder(form);
  if (!order.ok) return order;
  const body = { name: form.name } as CategoryCreateBody;
  const imageUrl = form.imageUrl.trim();
  if (imageUrl) body.imageUrl = imageUrl;
  body.sortOrder = order.value ?? 0;
  return { ok: true, body };
}

export function categoryUpdateBody(form: CategoryForm): Built<CategoryUpdateBody> {
  const order = readSortOrder(form);
  if (!order.ok) return order;
  const body = { name: form.name } as CategoryUpdateBody;
  const imageUrl = form.imageUrl.trim();
  if (imageUrl) body.imageUrl = imageUrl;
  body.sortOrder = order.value ?? 0;
  body.isVisible = form.isVisible;
  return { ok: true, body };
}

// The article list.

export type CategoryFilter = "all" | string;

export interface ListedItem {
  item: MenuItem;
  categoryId: string;
  categoryName: string;
}

/** Under "all" every category's articles in menu order; under a category id its own (none when it is gone). */
export function listedItems(menu: Category[], filter: CategoryFilter): ListedItem[] {
  const categories = filter === "all" ? menu : menu.filter((c) => c.id === filter);
  return categories.flatMap((c) =>
    (c.items ?? []).map((item) => ({ item, categoryId: c.id, categoryName: c.name })),
  );
}

export function findItem(menu: Category[], itemId: string): MenuItem | null {
  for (const category of menu) {
    const found = (category.items ?? []).find((i) => i.id === itemId);
    if (found) return found;
  }
  return null;
}

const wholeFormat = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 0 });

/** An amount of a list: French grouping, no decimals, " Ar". */
export function formatListPrice(amount: number): string {
  return `${wholeFormat.format(amount)} Ar`;
}

/** An amount of the cost panel: rounded to the whole ariary (halves upwards), French grouping, " Ar". */
export function formatMenuPrice(amount: number): string {
  const rounded = Math.floor(amount + 0.5) || 0;
  return `${wholeFormat.format(rounded)} Ar`;
}

// Per-store prices and availability.

export interface StoreOverrideDraft {
  /** Empty = the global price applies. */
  price: string;
  /** null = the global availability applies. */
  isAvailable: boolean | null;
}

export type StoreDrafts = Record<string, StoreOverrideDraft>;

export const EMPTY_DRAFT: StoreOverrideDraft = { price: "", isAvailable: null };

/** The store values of the answer, and the set of stores that have an override. */
export function draftsOf(overrides: StoreMenuOverride[]): { drafts: StoreDrafts; withOverride: Set<string> } {
  const drafts: StoreDrafts = {};
  const withOverride = new Set<string>();
  for (const o of overrides ?? []) {
    drafts[o.storeId] = {
      price: o.price === null || o.price === undefined ? "" : String(o.price),
      isAvailable: o.isAvailable ?? null,
    };
    withOverride.add(o.storeId);
  }
  return { drafts, withOverride };
}

/** The small label over a store's switch. */
export function availabilityLabel(value: boolean | null): string {
  if (value === null) return "Global";
  return value ? "Dispo" : "Indispo";
}

export type StoreStep =
  | { storeId: string; action: "upsert"; body: StoreMenuOverrideBody }
  | { storeId: string; action: "delete" }
  | { storeId: string; action: "leave" };

/**
 * What a save writes for each store, in the order of the stores: a store left on the global price
 * and availability is deleted when it has an override, else left alone; any other store is
 * upserted. A price that gives no number (or a negative one) refuses the whole save.
 */
export function storeSavePlan(
  stores: { id: string; name: string }[],
  drafts: StoreDrafts,
  withOverride: ReadonlySet<string>,
): { ok: true; steps: StoreStep[] } | { ok: false; error: string } {
  const steps: StoreStep[] = [];
  for (const store of stores) {
    const draft = drafts[store.id] ?? EMPTY_DRAFT;
    const price = readNumber(draft.price, storeFieldName(store.name), { blank: null, nonNegative: true });
    if (!price.ok) return price;
    if (price.value === null && draft.isAvailable === null) {
      steps.push({ storeId: store.id, action: withOverride.has(store.id) ? "delete" : "leave" });
    } else {
      steps.push({
        storeId: store.id,
        action: "upsert",
        body: { price: price.value, isAvailable: draft.isAvailable },
      });
    }
  }
  return { ok: true, steps };
}

export interface StoreWriter {
  upsert: (storeId: string, body: StoreMenuOverrideBody) => Promise<unknown>;
  remove: (storeId: string) => Promise<unknown>;
}

/**
 * Runs the steps one after the other. After each successful write the set of stores with an
 * override follows it, so that after a failure part-way a new plan (a retry) deletes what the
 * first attempt wrote and the person has since cleared. A failure stops the run and is thrown.
 */
export async function runStorePlan(
  steps: StoreStep[],
  withOverride: Set<string>,
  writer: StoreWriter,
): Promise<void> {
  for (const step of steps) {
    if (step.action === "upsert") {
      await writer.upsert(step.storeId, step.body);
      withOverride.add(step.storeId);
    } else if (step.action === "delete") {
      await writer.remove(step.storeId);
      withOverride.delete(step.storeId);
    }
  }
}

const hintFormat = new Intl.NumberFormat("fr-FR", { maximumFractionDigits: 3 });

/** The global price in the section's hint; "—" when the price text is not a number. */
export function globalPriceHint(priceText: string): string {
  if (isBlankText(priceText)) return hintFormat.format(0);
  const value = readTypedNumber(priceText);
  return value === null ? "—" : hintFormat.format(value);
}

// The cost and margin panel.

/** The store whose cost is shown: the active one, else the default one, else the first reachable one. */
export function costStoreId(
  activeStoreId: string | null | undefined,
  defaultStoreId: string | null | undefined,
  accessible: { id: string }[],
): string | null {
  return activeStoreId || defaultStoreId || accessible[0]?.id || null;
}

export interface ProfitLine {
  profit: number;
  /** Whole percent, halves away from zero; null when the price is not above 0. */
  margin: number | null;
  positive: boolean;
  text: string;
}

function roundAway(value: number): number {
  return Math.sign(value) * Math.round(Math.abs(value));
}

/** The profit at the price being typed (a text that is not a number counts as 0). */
export function profitLine(priceText: string, costPrice: number): ProfitLine {
  const price = readTypedNumber(priceText) ?? 0;
  const profit = price - costPrice;
  // profit × 100 / price, not (profit / price) × 100: 2300 / 4000 × 100 lands just under 57.5.
  const margin = price > 0 ? roundAway((profit * 100) / price) || 0 : null;
  let text = `Bénéfice actuel : ${formatMenuPrice(profit)}`;
  if (margin !== null) text += ` (marge ${margin} %)`;
  return { profit, margin, positive: profit >= 0, text };
}

/** The price text "Appliquer" writes: the suggestion rounded to the whole ariary, without grouping. */
export function suggestedPriceText(suggested: number): string {
  return String(Math.floor(suggested + 0.5));
}

export function targetPercent(ratio: number): number {
  return Math.round(100 * ratio);
}
