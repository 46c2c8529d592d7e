/**
 * Rules of the order list: the query of a page, the merge of a poll into the loaded list, the
 * appending of a further page, the filters that act on the loaded list and the counts drawn on the
 * chips, the title and the tab badge.
 */
import { replaceEqualDeep } from "@tanstack/react-query";
import type { Order, OrderStatus, OrderType } from "@/models/sale";
import { colors } from "@/theme/colors";

export const ORDER_PAGE_SIZE = 50;
export const ORDER_LIST_POLL_MS = 5000;
export const FIRST_LOAD_TIMEOUT_MS = 15000;
export const FIRST_LOAD_TIMEOUT_TEXT = "Délai dépassé — vérifiez votre connexion";

export type OrderStatusFilter = "ALL" | OrderStatus;
export type OrderSourceFilter = "all" | "pos" | "web";
export type PaymentStatusFilter = "all" | "paid" | "unpaid";

export const STATUS_FILTERS: readonly { value: OrderStatusFilter; label: string }[] = [
  { value: "ALL", label: "Toutes" },
  { value: "PENDING", label: "Attente" },
  { value: "DELIVERED", label: "Livrées" },
  { value: "CANCELLED", label: "Annulées" },
];
export const SOURCE_FILTERS: readonly { value: OrderSourceFilter; label: string; colour: string }[] = [
  { value: "all", label: "Tout", colour: colors.palette.gray500 },
  { value: "pos", label: "POS caisse", colour: colors.palette.violet500 },
  { value: "web", label: "Web", colour: colors.palette.blue500 },
];
export const PAYMENT_FILTERS: readonly { value: PaymentStatusFilter; label: string; colour: string }[] = [
  { value: "all", label: "Tous", colour: colors.palette.gray500 },
  { value: "paid", label: "Payé", colour: colors.palette.emerald500 },
  { value: "unpaid", label: "Non payé", colour: colors.palette.amber600 },
];

export const STATUS_COLOURS: Record<OrderStatus, string> = {
  PENDING: colors.palette.amber500,
  DELIVERED: colors.palette.gray500,
  CANCELLED: colors.palette.red500,
};

/** The filters of the list; `dayOffset` null means every day. */
export interface OrderFilters {
  status: OrderStatusFilter;
  dayOffset: number | null;
  source: OrderSourceFilter;
  payment: PaymentStatusFilter;
  storeId: string | null;
  deviceId: string | null;
}

export const DEFAULT_FILTERS: OrderFilters = {
  status: "PENDING",
  dayOffset: 0,
  source: "all",
  payment: "all",
  storeId: null,
  deviceId: null,
};

export interface OrderQuery {
  status?: string;
  storeId?: string | null;
  deviceId?: string | null;
  from?: string;
  to?: string;
  limit?: number;
  skip?: number;
}

/** The query keys of `GET /orders`, in their order: the first five only when non-empty. */
export function orderQueryParams(query: OrderQuery): Record<string, string> {
  const out: Record<string, string> = {};
  for (const key of ["status", "storeId", "deviceId", "from", "to"] as const) {
    const value = query[key];
    if (typeof value === "string" && value !== "") out[key] = value;
  }
  if (query.limit !== undefined) out.limit = String(query.limit);
  if (query.skip !== undefined) out.skip = String(query.skip);
  return out;
}

/**
 * A poll's page merged into the loaded list: loaded orders found in the page are replaced where
 * they stand, the page's unknown orders go in front in the page's order, nothing is removed. What
 * the page does not change stays as it was, the same objects: a poll that brings nothing new gives
 * back the loaded list itself, so nothing of it is drawn again.
 */
export function mergePoll(loaded: readonly Order[], page: readonly Order[]): Order[] {
  const byId = new Map(page.map((order) => [order.id, order]));
  const known = new Set(loaded.map((order) => order.id));
  const fresh = page.filter((order) => !known.has(order.id));
  return replaceEqualDeep(loaded as Order[], [
    ...fresh,
    ...loaded.map((order) => byId.get(order.id) ?? order),
  ]);
}

/** A further page appended: only its orders not loaded yet, at the end. */
export function appendPage(loaded: readonly Order[], page: readonly Order[]): Order[] {
  const known = new Set(loaded.map((order) => order.id));
  return [...loaded, ...page.filter((order) => !known.has(order.id))];
}

/** The list with `order` in place of the one with its id, or in front when there is none. */
export function replaceOrder(loaded: readonly Order[], order: Order): Order[] {
  if (!loaded.some((o) => o.id === order.id)) return [order, ...loaded];
  return loaded.map((o) => (o.id === order.id ? order : o));
}

/**
 * The list with `order` in place of the one with its id; an order the list does not hold stays out
 * of it (a write's answer for an order of the store left behind).
 */
export function updateShown(loaded: readonly Order[], order: Order): Order[] {
  return loaded.some((o) => o.id === order.id) ? replaceOrder(loaded, order) : [...loaded];
}

/** Whether an order read by id belongs to the list of these filters (its store, its till). */
export function belongsToList(order: Order, storeId: string | null, deviceId: string | null): boolean {
  if (storeId && order.storeId && order.storeId !== storeId) return false;
  return !(deviceId && order.deviceId && order.deviceId !== deviceId);
}

export function isWebOrder(type: OrderType): boolean {
  return type !== "ON_SITE";
}

function dayBounds(offset: number, now: Date): [number, number] {
  const start = new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset, 0, 0, 0, 0);
  const end = new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset, 23, 59, 59, 999);
  return [start.getTime(), end.getTime()];
}

/** The orders shown: day, status, source and payment filters, newest first (stable on ties). */
export function visibleOrders(loaded: readonly Order[], filters: OrderFilters, now: Date): Order[] {
  const bounds = filters.dayOffset === null ? null : dayBounds(filters.dayOffset, now);
  const kept = loaded.filter((order) => {
    if (bounds) {
      const at = Date.parse(order.createdAt);
      if (!(at >= bounds[0] && at <= bounds[1])) return false;
    }
    if (filters.status !== "ALL" && order.status !== filters.status) return false;
    if (filters.source === "pos" && order.type !== "ON_SITE") return false;
    if (filters.source === "web" && order.type === "ON_SITE") return false;
    if (filters.payment === "paid" && order.paymentStatus !== "PAID") return false;
    if (filters.payment === "unpaid" && order.paymentStatus !== "UNPAID") return false;
    return true;
  });
  return kept
    .map((order, index) => ({ order, index, at: Date.parse(order.createdAt) || 0 }))
    .sort((a, b) => b.at - a.at || a.index - b.index)
    .map((entry) => entry.order);
}

export function pendingCount(orders: readonly Order[]): number {
  return orders.reduce((n, order) => n + (order.status === "PENDING" ? 1 : 0), 0);
}

/** A status chip's text: its label, with the count over the whole loaded list when above 0. */
export function statusChipLabel(filter: OrderStatusFilter, label: string, loaded: readonly Order[]): string {
  if (filter === "ALL") return label;
  const n = loaded.reduce((count, order) => count + (order.status === filter ? 1 : 0), 0);
  return n > 0 ? `${label} (${n})` : label;
}

/** The number shown on the "Filtres" toggle: day offset, source and device count; store and payment do not. */
export function activeFilterCount(filters: OrderFilters): number {
  return (
    (filters.dayOffset !== null ? 1 : 0) + (filters.source !== "all" ? 1 : 0) + (filters.deviceId ? 1 : 0)
  );
}

export function filterToggleLabel(filters: OrderFilters): string {
  const n = activeFilterCount(filters);
  return n > 0 ? `Filtres · ${n}` : "Filtres";
}

/** The day chip: "Aujourd'hui", "Hier", else "5 déc."; "Choisir" with no day chosen. */
export function dayChipLabel(offset: number | null, now: Date): string {
  if (offset === null) return "Choisir";
  if (offset === 0) return "Aujourd'hui";
  if (offset === -1) return "Hier";
  const day = new Date(now.getFullYear(), now.getMonth(), now.getDate() + offset);
  return new Intl.DateTimeFormat("fr-FR", { day: "numeric", month: "short" }).format(day);
}

/** "‹" goes one day back (from every day to yesterday); "›" one day forward, never past today. */
export function previousDay(offset: number | null): number {
  return offset === null ? -1 : offset - 1;
}
export function canGoForward(offset: number | null): boolean {
  return offset !== null && offset < 0;
}

export function timeOfDay(date: Date): string {
  return new Intl.DateTimeFormat("fr-FR", { hour: "2-digit", minute: "2-digit" }).format(date);
}

/** The card's time: "Aujourd'hui 09:05" on today's date, else "05 déc. 09:05". */
export function orderTimeLabel(createdAt: string, now: Date): string {
  const at = new Date(createdAt);
  if (Number.isNaN(at.getTime())) return "";
  const today =
    at.getFullYear() === now.getFullYear() &&
    at.getMonth() === now.getMonth() &&
    at.getDate() === now.getDate();
  if (today) return `Aujourd'hui ${timeOfDay(at)}`;
  const day = new Intl.DateTimeFormat("fr-FR", { day: "2-digit", month: "short" }).format(at);
  return `${day} ${timeOfDay(at)}`;
}

/** A page of this size may be followed by another. */
export function pageMayHaveMore(page: readonly unknown[]): boolean {
  return page.length >= ORDER_PAGE_SIZE;
}
