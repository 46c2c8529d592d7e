/**
 * Rules of the dashboard and of the shift history's periods: the local-time range of a day, a week
 * or a month, the orders that count (paid, not cancelled, within the range and the chips), the
 * figures worked out over them in one pass, the chart's buckets and the compact amounts.
 */
import type { OrderSourceFilter } from "@/models/orderList";
import type { Order, OrderStatus, OrderType, PaymentMethod } from "@/models/sale";
import { colors } from "@/theme/colors";

export type ReportPeriod = "today" | "week" | "month";

export const REPORT_PERIODS: readonly { value: ReportPeriod; label: string }[] = [
  { value: "today", label: "Jour" },
  { value: "week", label: "Semaine" },
  { value: "month", label: "Mois" },
];

export interface PeriodRange {
  from: Date;
  to: Date;
  label: string;
}

const longDay = new Intl.DateTimeFormat("fr-FR", { weekday: "long", day: "numeric", month: "long" });
const shortDay = new Intl.DateTimeFormat("fr-FR", { day: "numeric", month: "short" });
const monthYear = new Intl.DateTimeFormat("fr-FR", { month: "long", year: "numeric" });

/**
 * The range of a period moved back by `offset` (0 the current one, −1 the one before...), in local
 * time, both ends included. A week runs from Monday to Sunday, a Sunday being its last day.
 */
export function periodRange(period: ReportPeriod, offset: number, now: Date = new Date()): PeriodRange {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  if (period === "today") {
    const from = new Date(y, m, d + offset, 0, 0, 0, 0);
    const to = new Date(y, m, d + offset, 23, 59, 59, 999);
    const label = offset === 0 ? "Aujourd'hui" : offset === -1 ? "Hier" : longDay.format(from);
    return { from, to, label };
  }
  if (period === "week") {
    const sinceMonday = (now.getDay() + 6) % 7;
    const monday = d - sinceMonday + 7 * offset;
    const from = new Date(y, m, monday, 0, 0, 0, 0);
    const to = new Date(y, m, monday + 6, 23, 59, 59, 999);
    const label = offset === 0 ? "Cette semaine" : `${shortDay.format(from)} – ${shortDay.format(to)}`;
    return { from, to, label };
  }
  const from = new Date(y, m + offset, 1, 0, 0, 0, 0);
  const to = new Date(y, m + offset + 1, 0, 23, 59, 59, 999);
  return { from, to, label: offset === 0 ? "Ce mois" : monthYear.format(from) };
}

/** "›" moves towards the present and stops at the current period; "‹" goes back without limit. */
export { canGoForward } from "@/models/orderList";

export type PaymentFilter = "all" | PaymentMethod;

export const DASHBOARD_SOURCE_FILTERS: readonly {
  value: OrderSourceFilter;
  label: string;
  colour: string;
}[] = [
  { value: "all", label: "Tout", colour: colors.palette.gray500 },
  { value: "pos", label: "POS caisse", colour: colors.palette.violet500 },
  { value: "web", label: "Commandes web", colour: colors.palette.blue500 },
];

export const TYPE_ROWS: readonly { type: OrderType; colour: string }[] = [
  { type: "DELIVERY", colour: colors.palette.blue500 },
  { type: "TAKEAWAY", colour: colors.palette.emerald500 },
  { type: "ON_SITE", colour: colors.palette.violet500 },
];

export const METHOD_ROWS: readonly { method: PaymentMethod; label: string; colour: string }[] = [
  { method: "CASH", label: "Espèces", colour: colors.palette.amber500 },
  { method: "MVOLA", label: "MVola", colour: colors.palette.red500 },
  { method: "ORANGE_MONEY", label: "Orange M.", colour: colors.palette.orange500 },
  { method: "CARD", label: "Carte", colour: colors.palette.indigo500 },
];

export const DASHBOARD_PAYMENT_FILTERS: readonly { value: PaymentFilter; label: string; colour: string }[] = [
  { value: "all", label: "Tous", colour: colors.palette.gray500 },
  ...METHOD_ROWS.map((row) => ({ value: row.method, label: row.label, colour: row.colour })),
];

export const STATUS_DOT_COLOURS: Partial<Record<OrderStatus, string>> = {
  PENDING: colors.palette.amber500,
  DELIVERED: colors.palette.gray500,
  CANCELLED: colors.palette.red500,
};

export function statusDotColour(status: string): string {
  return STATUS_DOT_COLOURS[status as OrderStatus] ?? colors.palette.gray400;
}

export const BILLIARD_NAME = "🎱 Billard";
export const BEST_SELLER_COUNT = 10;
export const RECENT_COUNT = 8;

export interface PaidSetFilters {
  source: OrderSourceFilter;
  payment: PaymentFilter;
}

// A month is thousands of orders, each read by the paid set, the chart and the recent list, and again whenever a
// chip changes: each order's time is parsed once.
const parsedTimes = new WeakMap<Order, number>();

/** When the order was created, in epoch milliseconds (NaN when unreadable). */
export function createdAtMs(order: Order): number {
  let at = parsedTimes.get(order);
  if (at === undefined) {
    at = Date.parse(order.createdAt);
    parsedTimes.set(order, at);
  }
  return at;
}

function hasParts(order: Order): boolean {
  return Array.isArray(order.payments) && order.payments.length > 0;
}

/** Whether an order counts: paid, not cancelled, created within the range, and passing the chips. */
export function isInPaidSet(
  order: Order,
  range: Pick<PeriodRange, "from" | "to">,
  filters: PaidSetFilters,
): boolean {
  if (order.status === "CANCELLED" || order.paymentStatus !== "PAID") return false;
  const at = createdAtMs(order);
  if (!(at >= range.from.getTime() && at <= range.to.getTime())) return false;
  if (filters.source === "pos" && order.type !== "ON_SITE") return false;
  if (filters.source === "web" && order.type === "ON_SITE") return false;
  if (filters.payment !== "all") {
    if (hasParts(order)) {
      if (!order.payments?.some((part) => part.method === filters.payment)) return false;
    } else if (order.paymentMethod !== filters.payment) return false;
  }
  return true;
}

export function paidSet(
  orders: readonly Order[],
  range: Pick<PeriodRange, "from" | "to">,
  filters: PaidSetFilters,
): Order[] {
  return orders.filter((order) => isInPaidSet(order, range, filters));
}

export interface Tally {
  total: number;
  count: number;
}

export interface BestSeller {
  /** Billiard time has a key of its own, so an article that happens to bear its name stays apart. */
  key: string;
  name: string;
  billiard: boolean;
  quantity: number;
  revenue: number;
}

export interface DashboardFigures {
  turnover: number;
  count: number;
  average: number;
  byType: Partial<Record<OrderType, Tally>>;
  byMethod: Partial<Record<PaymentMethod, Tally>>;
  /** Every entry, largest revenue first. */
  bestSellers: BestSeller[];
  billiard: number;
  resto: number;
}

const amountOf = (value: unknown): number => {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
};

function add(tallies: Partial<Record<string, Tally>>, key: string, amount: number) {
  const tally = tallies[key] ?? { total: 0, count: 0 };
  tally.total += amount;
  tally.count += 1;
  tallies[key] = tally;
}

/** The figures of the paid set, in one pass over its orders and lines. */
export function dashboardFigures(paid: readonly Order[]): DashboardFigures {
  let turnover = 0;
  const byType: Partial<Record<OrderType, Tally>> = {};
  const byMethod: Partial<Record<PaymentMethod, Tally>> = {};
  const articles = new Map<string, BestSeller>();
  let billiard: BestSeller | null = null;
  for (const order of paid) {
    const total = amountOf(order.total);
    turnover += total;
    add(byType, order.type, total);
    if (hasParts(order)) {
      for (const part of order.payments ?? []) add(byMethod, part.method, amountOf(part.amount));
    } else if (order.paymentMethod) {
      // A paid order that names no method at all has nowhere to go in this split.
      add(byMethod, order.paymentMethod, total);
    }
    for (const line of order.items ?? []) {
      const quantity = amountOf(line.quantity);
      const revenue = amountOf(line.subtotal);
      let entry: BestSeller | undefined;
      if (!line.menuItemId) {
        billiard ??= { key: "billiard", name: BILLIARD_NAME, billiard: true, quantity: 0, revenue: 0 };
        entry = billiard;
      } else {
        entry = articles.get(line.name);
        if (!entry) {
          entry = { key: `item:${line.name}`, name: line.name, billiard: false, quantity: 0, revenue: 0 };
          articles.set(line.name, entry);
        }
      }
      entry.quantity += quantity;
      entry.revenue += revenue;
    }
  }
  let resto = 0;
  for (const entry of articles.values()) resto += entry.revenue;
  const bestSellers = [...articles.values()];
  if (billiard) bestSellers.push(billiard);
  bestSellers.sort((a, b) => b.revenue - a.revenue);
  const count = paid.length;
  return {
    turnover,
    count,
    average: count > 0 ? turnover / count : 0,
    byType,
    byMethod,
    bestSellers,
    billiard: billiard?.revenue ?? 0,
    resto,
  };
}

/** "1 commande payée", "2 commandes payées". */
export function paidOrdersLabel(n: number): string {
  const s = n > 1 ? "s" : "";
  return `${n} commande${s} payée${s}`;
}

const compactFormat = new Intl.NumberFormat("fr-MG");

/** A dashboard amount: "1.3M Ar" from a million, "2k Ar" from a thousand, else "999 Ar". */
export function formatCompactAr(amount: number): string {
  const value = amountOf(amount);
  if (value >= 1_000_000) return `${(value / 1_000_000).toFixed(1)}M Ar`;
  if (value >= 1_000) return `${Math.round(value / 1_000)}k Ar`;
  return `${compactFormat.format(Math.round(value) || 0)} Ar`;
}

/** The width of a bar row's fill, in percent of its reference (0 when the reference is 0). */
export function barPercent(value: number, reference: number): number {
  if (!(reference > 0)) return 0;
  return (value / reference) * 100;
}

/** The reference of the best sellers' bars (given largest first): the largest revenue, at least 1. */
export function bestSellerReference(bestSellers: readonly BestSeller[]): number {
  return Math.max(1, bestSellers[0]?.revenue ?? 0);
}

/** The newest orders of everything loaded, paid or not, cancelled or not. */
export function recentOrders(orders: readonly Order[], count = RECENT_COUNT): Order[] {
  // One pass keeping the newest few in order (the first loaded wins a tie): a month is thousands of orders.
  const kept: { order: Order; at: number }[] = [];
  if (count <= 0) return [];
  for (const order of orders) {
    const at = createdAtMs(order) || 0;
    if (kept.length === count && at <= kept[kept.length - 1].at) continue;
    let slot = kept.length;
    while (slot > 0 && kept[slot - 1].at < at) slot--;
    kept.splice(slot, 0, { order, at });
    if (kept.length > count) kept.pop();
  }
  return kept.map((entry) => entry.order);
}

export interface ChartBucket {
  label: string;
  showLabel: boolean;
  value: number;
}

export const FIRST_HOUR = 6;
export const LAST_HOUR = 22;
const WEEKDAYS = ["Lu", "Ma", "Me", "Je", "Ve", "Sa", "Di"];

/**
 * The chart's buckets over the paid set: one per hour from 6h to 22h for a day (an order before
 * 6:00 or from 23:00 on is in no bar), one per weekday for a week, one per day for a month. Each
 * bucket is the span from its local start to the next one's, so a day is a calendar day whatever
 * its length.
 */
export function chartBuckets(
  period: ReportPeriod,
  range: Pick<PeriodRange, "from" | "to">,
  paid: readonly Order[],
) {
  const y = range.from.getFullYear();
  const m = range.from.getMonth();
  const d = range.from.getDate();
  const buckets: ChartBucket[] = [];
  // starts[i] is where bucket i begins; the last entry is where the last bucket ends.
  const starts: number[] = [];
  if (period === "today") {
    for (let h = FIRST_HOUR; h <= LAST_HOUR + 1; h++) starts.push(new Date(y, m, d, h).getTime());
    for (let h = FIRST_HOUR; h <= LAST_HOUR; h++) {
      buckets.push({ label: `${h}h`, showLabel: (h - FIRST_HOUR) % 3 === 0, value: 0 });
    }
  } else {
    const days = period === "week" ? 7 : range.to.getDate();
    for (let day = 0; day <= days; day++) starts.push(new Date(y, m, d + day).getTime());
    for (let day = 1; day <= days; day++) {
      if (period === "week") buckets.push({ label: WEEKDAYS[day - 1], showLabel: true, value: 0 });
      else buckets.push({ label: String(day), showLabel: day === 1 || day % 7 === 0, value: 0 });
    }
  }
  const from = range.from.getTime();
  const to = range.to.getTime();
  const end = starts[starts.length - 1];
  for (const order of paid) {
    const ms = createdAtMs(order);
    if (!(ms >= from && ms <= to && ms >= starts[0] && ms < end)) continue;
    // The last start at or before the order's time.
    let lo = 0;
    let hi = starts.length - 1;
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (starts[mid] <= ms) lo = mid;
      else hi = mid;
    }
    buckets[lo].value += amountOf(order.total);
  }
  return buckets;
}

export const CHART_GEOMETRY: Record<ReportPeriod, { slot: number; gap: number }> = {
  today: { slot: 18, gap: 5 },
  week: { slot: 30, gap: 10 },
  month: { slot: 8, gap: 3 },
};
export const CHART_HEIGHT = 72;

/** A bar's height: at least 3, the largest value (taken as at least 1) filling the chart. */
export function barHeight(value: number, largest: number): number {
  return Math.max(3, (value / Math.max(1, largest)) * CHART_HEIGHT);
}

/** Where the day chart scrolls to so that the current hour shows. */
export function todayScrollX(hour: number): number {
  const { slot, gap } = CHART_GEOMETRY.today;
  const index = Math.min(LAST_HOUR - FIRST_HOUR, Math.max(0, hour - FIRST_HOUR));
  return Math.max(0, index * (slot + gap) - 80);
}
