/**
 * The till's cart and the rules of its menu grid and option picker. Pure functions over plain
 * records: the screen holds the state, these decide what it becomes.
 */
import type {
  Category,
  MenuItem,
  ModifierAssignment,
  ModifierGroup,
  ModifierOption,
} from "@/models/catalogue";

/** An option chosen for a cart line; `groupId` stays on the till and is never sent. */
export interface CartOption {
  id: string;
  name: string;
  priceAdjustment: number;
  groupId: string;
}

export interface CartLine {
  /** Merge key: the item id, then "|" and the sorted option ids when options were chosen. */
  lineKey: string;
  menuItemId: string;
  name: string;
  /** Unit price with the options' adjustments, fixed when the line is made. */
  price: number;
  /** Per unit, charged on take-away sales; 0 when the item has none. */
  packagingPrice: number;
  quantity: number;
  options: CartOption[];
}

const moneyFormat = new Intl.NumberFormat("fr-MG");

/** An amount as the till shows it: "fr-MG" grouping, then " Ar". */
export function formatMoney(amount: number): string {
  return `${moneyFormat.format(Number.isFinite(amount) ? amount : 0)} Ar`;
}

export function lineKeyOf(menuItemId: string, options: readonly Pick<CartOption, "id">[]): string {
  if (options.length === 0) return menuItemId;
  const ids = options.map((option) => option.id).sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return `${menuItemId}|${ids.join(",")}`;
}

/**
 * One more unit of an item with these options: the line with the same key grows by one (its price
 * stays as first computed), otherwise a new line of quantity 1 goes to the end.
 */
export function addToCart(
  cart: readonly CartLine[],
  item: Pick<MenuItem, "id" | "name" | "price" | "packagingPrice">,
  options: readonly CartOption[] = [],
): CartLine[] {
  const key = lineKeyOf(item.id, options);
  if (cart.some((line) => line.lineKey === key)) {
    return cart.map((line) => (line.lineKey === key ? { ...line, quantity: line.quantity + 1 } : line));
  }
  const price = item.price + options.reduce((sum, option) => sum + option.priceAdjustment, 0);
  return [
    ...cart,
    {
      lineKey: key,
      menuItemId: item.id,
      name: item.name,
      price,
      packagingPrice: item.packagingPrice ?? 0,
      quantity: 1,
      options: options.map((option) => ({ ...option })),
    },
  ];
}

/** "−" on a line: quantity 1 removes it, anything more drops by one. */
export function removeOneFromCart(cart: readonly CartLine[], lineKey: string): CartLine[] {
  const out: CartLine[] = [];
  for (const line of cart) {
    if (line.lineKey !== lineKey) out.push(line);
    else if (line.quantity > 1) out.push({ ...line, quantity: line.quantity - 1 });
  }
  return out;
}

/**
 * The cart once `sent` has been appended to an order: each sent line gives up the quantity that was
 * sent, so what was tapped while the request ran stays for the next press.
 */
export function cartAfterSending(cart: readonly CartLine[], sent: readonly CartLine[]): CartLine[] {
  const sentOf = new Map(sent.map((line) => [line.lineKey, line.quantity]));
  const out: CartLine[] = [];
  for (const line of cart) {
    const left = line.quantity - (sentOf.get(line.lineKey) ?? 0);
    if (left > 0) out.push(left === line.quantity ? line : { ...line, quantity: left });
  }
  return out;
}

export function cartTotal(cart: readonly CartLine[]): number {
  return cart.reduce((sum, line) => sum + line.price * line.quantity, 0);
}

export function articleCount(cart: readonly CartLine[]): number {
  return cart.reduce((sum, line) => sum + line.quantity, 0);
}

/** The tile badges: units in the cart per menu item, all its lines together. */
export function quantityPerItem(cart: readonly CartLine[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const line of cart) counts.set(line.menuItemId, (counts.get(line.menuItemId) ?? 0) + line.quantity);
  return counts;
}

/** "{count} article", with "s" from 2 on. */
export function articleCountText(count: number): string {
  return `${count} article${count > 1 ? "s" : ""}`;
}

/** Visible categories holding at least one available item, by ascending `sortOrder` (stable). */
export function shownCategories(menu: readonly Category[]): Category[] {
  return menu
    .filter((category) => category.isVisible && (category.items ?? []).some((item) => item.isAvailable))
    .map((category, index) => ({ category, index }))
    .sort((a, b) => a.category.sortOrder - b.category.sortOrder || a.index - b.index)
    .map((entry) => entry.category);
}

/** The chip "Tout". */
export const ALL_CHIP = null;

/**
 * The tiles: with a search text, or with "Tout", every shown category; otherwise the selected one.
 * Available items only, category after category; a search keeps the names that contain it.
 */
export function shownItems(
  menu: readonly Category[],
  selectedChip: string | null,
  search: string,
): MenuItem[] {
  const query = search.trim().toLowerCase();
  const categories = shownCategories(menu).filter(
    (category) => query !== "" || selectedChip === ALL_CHIP || category.id === selectedChip,
  );
  const items = categories.flatMap((category) => (category.items ?? []).filter((item) => item.isAvailable));
  return query === "" ? items : items.filter((item) => item.name.toLowerCase().includes(query));
}

/** Grid padding, gap and the smallest comfortable tile. */
const GRID_PADDING = 10;
const GRID_GAP = 8;
const TILE_MIN = 100;

export interface GridGeometry {
  columns: number;
  tileWidth: number;
}

export function gridGeometry(screenWidth: number): GridGeometry {
  const inner = screenWidth - 2 * GRID_PADDING;
  const columns = Math.max(3, Math.floor((inner + GRID_GAP) / (TILE_MIN + GRID_GAP)));
  return { columns, tileWidth: (inner - GRID_GAP * (columns - 1)) / columns };
}

export const GRID = { padding: GRID_PADDING, gap: GRID_GAP };

/** The tile's "🚫 livraison" badge: some option of some group cannot be delivered. */
export function hasUndeliverableOption(item: Pick<MenuItem, "modifiers">): boolean {
  return (item.modifiers ?? []).some((assignment) =>
    (assignment.modifierGroup?.options ?? []).some((option) => option.availableForDelivery === false),
  );
}

export function hasOptions(item: Pick<MenuItem, "modifiers">): boolean {
  return (item.modifiers ?? []).length > 0;
}

/** The tile shows a picture only for an image; a video gets the pale block. */
export function tileImageUrl(item: Pick<MenuItem, "mediaUrl" | "mediaType">): string | null {
  return item.mediaUrl && item.mediaType !== "VIDEO" ? item.mediaUrl : null;
}

// --- Option picker -------------------------------------------------------------------------------

/** The picker's selection: option ids per group id. */
export type PickerSelection = Readonly<Record<string, readonly string[]>>;

function stableSortBy<T>(list: readonly T[], key: (value: T) => number): T[] {
  return list
    .map((value, index) => ({ value, index }))
    .sort((a, b) => key(a.value) - key(b.value) || a.index - b.index)
    .map((entry) => entry.value);
}

/** The groups as drawn: ascending `sortOrder` of their assignments. */
export function displayedGroups(item: Pick<MenuItem, "modifiers">): ModifierAssignment[] {
  return stableSortBy(item.modifiers ?? [], (assignment) => assignment.sortOrder);
}

/** A group's options as drawn: the available ones by ascending `sortOrder`. */
export function displayedOptions(group: Pick<ModifierGroup, "options">): ModifierOption[] {
  return stableSortBy(
    (group.options ?? []).filter((option) => option.isAvailable),
    (option) => option.sortOrder,
  );
}

/**
 * A tap on an option: a selected one is unselected; otherwise a single-choice group first loses its
 * choice, a multiple-choice group keeps it, and the option is added.
 */
export function toggleOption(
  selection: PickerSelection,
  group: Pick<ModifierGroup, "id" | "multiSelect">,
  optionId: string,
): PickerSelection {
  const chosen = selection[group.id] ?? [];
  let next: string[];
  if (chosen.includes(optionId)) next = chosen.filter((id) => id !== optionId);
  else next = group.multiSelect ? [...chosen, optionId] : [optionId];
  return { ...selection, [group.id]: next };
}

/** The picker's running price: the item's price plus every selected option's adjustment. */
export function pickerPrice(item: Pick<MenuItem, "price" | "modifiers">, selection: PickerSelection): number {
  let price = item.price;
  for (const assignment of item.modifiers ?? []) {
    const group = assignment.modifierGroup;
    const chosen = selection[group.id] ?? [];
    for (const option of group.options ?? []) if (chosen.includes(option.id)) price += option.priceAdjustment;
  }
  return price;
}

export type PickerResult = { ok: true; options: CartOption[] } | { ok: false; missingGroup: string };

/**
 * "Ajouter": the groups are walked in the order the item lists them (not as drawn); the first
 * required group left empty refuses. The options come group after group in that listed order, and
 * within a group in the group's own option order as received.
 */
export function confirmPicker(item: Pick<MenuItem, "modifiers">, selection: PickerSelection): PickerResult {
  const listed = item.modifiers ?? [];
  for (const assignment of listed) {
    const group = assignment.modifierGroup;
    if (group.required && (selection[group.id] ?? []).length === 0)
      return { ok: false, missingGroup: group.name };
  }
  const options: CartOption[] = [];
  for (const assignment of listed) {
    const group = assignment.modifierGroup;
    const chosen = selection[group.id] ?? [];
    for (const option of group.options ?? []) {
      if (chosen.includes(option.id)) {
        options.push({
          id: option.id,
          name: option.name,
          priceAdjustment: option.priceAdjustment,
          groupId: group.id,
        });
      }
    }
  }
  return { ok: true, options };
}

export function requiredSelectionMessage(groupName: string): string {
  return `Veuillez choisir une option pour "${groupName}"`;
}
