import { describe, expect, it } from "vitest";
import type { Order, OrderItem } from "@/models/sale";
import {
  BILLIARD_NAME,
  barHeight,
  barPercent,
  bestSellerReference,
  chartBuckets,
  dashboardFigures,
  formatCompactAr,
  type PaidSetFilters,
  paidOrdersLabel,
  paidSet,
  periodRange,
  type ReportPeriod,
  recentOrders,
  todayScrollX,
} from "./dashboard";

const local = (y: number, m: number, d: number, h = 0, min = 0, s = 0, ms = 0) =>
  new Date(y, m - 1, d, h, min, s, ms);
const stamp = (date: Date) =>
  `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, "0")}-${String(date.getDate()).padStart(2, "0")} ${String(date.getHours()).padStart(2, "0")}:${String(date.getMinutes()).padStart(2, "0")}:${String(date.getSeconds()).padStart(2, "0")}.${String(date.getMilliseconds()).padStart(3, "0")}`;

describe("periodRange", () => {
  it.each<[string, ReportPeriod, number, Date, string, string, string]>([
    [
      "today",
      "today",
      0,
      local(2026, 12, 16, 15, 30),
      "2026-12-16 00:00:00.000",
      "2026-12-16 23:59:59.999",
      "Aujourd'hui",
    ],
    [
      "yesterday across a month end",
      "today",
      -1,
      local(2026, 12, 1, 9),
      "2026-11-30 00:00:00.000",
      "2026-11-30 23:59:59.999",
      "Hier",
    ],
    [
      "a day further back",
      "today",
      -2,
      local(2026, 12, 10),
      "2026-12-08 00:00:00.000",
      "2026-12-08 23:59:59.999",
      "mardi 8 décembre",
    ],
    [
      "the week of a Sunday ends on it",
      "week",
      0,
      local(2026, 12, 20, 18),
      "2026-12-14 00:00:00.000",
      "2026-12-20 23:59:59.999",
      "Cette semaine",
    ],
    [
      "the week of a Monday starts on it",
      "week",
      0,
      local(2026, 12, 14, 0, 0),
      "2026-12-14 00:00:00.000",
      "2026-12-20 23:59:59.999",
      "Cette semaine",
    ],
    [
      "the week before, across a month end",
      "week",
      -1,
      local(2026, 12, 2),
      "2026-11-23 00:00:00.000",
      "2026-11-29 23:59:59.999",
      "23 nov. – 29 nov.",
    ],
    [
      "a week across a year end",
      "week",
      -2,
      local(2027, 1, 14),
      "2026-12-28 00:00:00.000",
      "2027-01-03 23:59:59.999",
      "28 déc. – 3 janv.",
    ],
    [
      "this month, on its last day",
      "month",
      0,
      local(2026, 12, 31, 23, 59),
      "2026-12-01 00:00:00.000",
      "2026-12-31 23:59:59.999",
      "Ce mois",
    ],
    [
      "a 30-day month",
      "month",
      -1,
      local(2026, 12, 16),
      "2026-11-01 00:00:00.000",
      "2026-11-30 23:59:59.999",
      "novembre 2026",
    ],
    [
      "February of a leap year",
      "month",
      -1,
      local(2028, 3, 31),
      "2028-02-01 00:00:00.000",
      "2028-02-29 23:59:59.999",
      "février 2028",
    ],
    [
      "February of a common year",
      "month",
      -10,
      local(2026, 12, 16),
      "2026-02-01 00:00:00.000",
      "2026-02-28 23:59:59.999",
      "février 2026",
    ],
    [
      "a month of the year before",
      "month",
      -13,
      local(2026, 12, 16),
      "2025-11-01 00:00:00.000",
      "2025-11-30 23:59:59.999",
      "novembre 2025",
    ],
  ])("%s", (_name, period, offset, now, from, to, label) => {
    const range = periodRange(period, offset, now);
    expect(stamp(range.from)).toBe(from);
    expect(stamp(range.to)).toBe(to);
    expect(range.label).toBe(label);
  });
});

describe("formatCompactAr", () => {
  it.each([
    [999, "999 Ar"],
    [0, "0 Ar"],
    [1500, "2k Ar"],
    [32600, "33k Ar"],
    [1_250_000, "1.3M Ar"],
    [12_000_000, "12.0M Ar"],
  ])("%d is written %s", (amount, text) => {
    expect(formatCompactAr(amount)).toBe(text);
  });

  it("groups small amounts the fr-MG way", () => {
    expect(formatCompactAr(999.4)).toBe("999 Ar");
    expect(formatCompactAr(999.6).replace(/[\s\u00a0\u202f]/g, " ")).toBe("1 000 Ar");
  });
});

/** A line of a menu item, or of billiard time with `menuItemId` null. */
const line = (
  name: string,
  quantity: number,
  price: number,
  menuItemId: string | null = `mi-${name}`,
): OrderItem => ({
  ...(menuItemId ? { menuItemId } : {}),
  name,
  price,
  quantity,
  options: [],
  subtotal: price * quantity,
});

let seq = 0;
function order(patch: Partial<Order>): Order {
  seq += 1;
  return {
    id: `o${seq}`,
    reference: `CMD-${String(seq).padStart(4, "0")}`,
    type: "ON_SITE",
    paymentStatus: "PAID",
    paymentMethod: "CASH",
    customerName: "Client",
    customerPhone: "-",
    total: 0,
    items: [],
    status: "DELIVERED",
    createdAt: local(2026, 12, 16, 12).toISOString(),
    ...patch,
  };
}

// One day of the shop: a cash sale, a split take-away, a billiard table with drinks, a web delivery
// paid by card, an unpaid order, a cancelled paid one, and a paid order that names no method.
const day = periodRange("today", 0, local(2026, 12, 16, 20));
const fixture: Order[] = [
  order({ total: 12000, items: [line("Complète", 1, 12000)] }),
  order({
    type: "TAKEAWAY",
    paymentMethod: undefined,
    payments: [
      { method: "CASH", amount: 3000 },
      { method: "MVOLA", amount: 2000 },
    ],
    total: 5000,
    items: [line("Sucre", 1, 5000)],
    createdAt: local(2026, 12, 16, 14, 59, 59, 500).toISOString(),
  }),
  order({
    total: 21000,
    paymentMethod: "MVOLA",
    items: [line("Table 1 — 1h", 1, 15000, null), line("Coca 33 cl", 2, 3000)],
    createdAt: local(2026, 12, 16, 23, 30).toISOString(),
  }),
  order({
    type: "DELIVERY",
    paymentMethod: "CARD",
    total: 13000,
    items: [line("Complète", 1, 10000, "mi-other"), line("🎱 Billard", 1, 0, "mi-billard-sticker")],
    createdAt: local(2026, 12, 16, 9, 5).toISOString(),
  }),
  order({
    paymentStatus: "UNPAID",
    paymentMethod: undefined,
    status: "PENDING",
    total: 7000,
    items: [line("Jus", 1, 7000)],
  }),
  order({ status: "CANCELLED", total: 9000, items: [line("Fromage", 1, 9000)] }),
  order({ paymentMethod: undefined, total: 2500, items: [line("Café", 1, 2500)] }),
  order({
    total: 40000,
    items: [line("Complète", 1, 40000)],
    createdAt: local(2026, 12, 15, 12).toISOString(),
  }),
];
const all: PaidSetFilters = { source: "all", payment: "all" };

describe("the paid set and its figures", () => {
  it("count only paid, not cancelled orders of the range, each once in the turnover", () => {
    const paid = paidSet(fixture, day, all);
    expect(paid.map((o) => o.total)).toEqual([12000, 5000, 21000, 13000, 2500]);
    const f = dashboardFigures(paid);
    expect(f.turnover).toBe(53500);
    expect(f.count).toBe(5);
    expect(f.average).toBe(10700);
    expect(f.byType).toEqual({
      ON_SITE: { total: 35500, count: 3 },
      TAKEAWAY: { total: 5000, count: 1 },
      DELIVERY: { total: 13000, count: 1 },
    });
  });

  it("split a split order's parts by method, and leave out a paid order naming no method", () => {
    const f = dashboardFigures(paidSet(fixture, day, all));
    expect(f.byMethod).toEqual({
      CASH: { total: 15000, count: 2 },
      MVOLA: { total: 23000, count: 2 },
      CARD: { total: 13000, count: 1 },
    });
    expect(Object.keys(f.byMethod)).not.toContain("undefined");
  });

  it("keep a split order whole in the turnover under a payment filter, its other parts under their own methods", () => {
    const f = dashboardFigures(paidSet(fixture, day, { source: "all", payment: "MVOLA" }));
    expect(f.turnover).toBe(26000);
    expect(f.byMethod).toEqual({ CASH: { total: 3000, count: 1 }, MVOLA: { total: 23000, count: 2 } });
  });

  it("filter by source: the till keeps the on-site orders, the web every other type", () => {
    expect(dashboardFigures(paidSet(fixture, day, { source: "pos", payment: "all" })).turnover).toBe(35500);
    expect(dashboardFigures(paidSet(fixture, day, { source: "web", payment: "all" })).turnover).toBe(18000);
  });

  it("gather best sellers by name, billiard time apart from an article bearing its name", () => {
    const f = dashboardFigures(paidSet(fixture, day, all));
    expect(f.bestSellers.map((b) => [b.name, b.quantity, b.revenue, b.billiard])).toEqual([
      ["Complète", 2, 22000, false],
      [BILLIARD_NAME, 1, 15000, true],
      ["Coca 33 cl", 2, 6000, false],
      ["Sucre", 1, 5000, false],
      ["Café", 1, 2500, false],
      [BILLIARD_NAME, 1, 0, false],
    ]);
    expect(f.billiard).toBe(15000);
    expect(f.resto).toBe(35500);
    expect(bestSellerReference(f.bestSellers)).toBe(22000);
  });

  it("have no billiard share without billiard time, and zeros on an empty set", () => {
    const f = dashboardFigures(paidSet(fixture, day, { source: "web", payment: "all" }));
    expect(f.billiard).toBe(0);
    const empty = dashboardFigures([]);
    expect([empty.turnover, empty.count, empty.average, empty.bestSellers.length]).toEqual([0, 0, 0, 0]);
    expect(bestSellerReference(empty.bestSellers)).toBe(1);
    expect(barPercent(5, 0)).toBe(0);
    expect(barPercent(5000, 20000)).toBe(25);
  });

  it("list the eight newest orders of all loaded, unpaid and cancelled ones included", () => {
    const recent = recentOrders(fixture);
    expect(recent).toHaveLength(8);
    expect(recent[0].total).toBe(21000);
    expect(recent.map((o) => o.status)).toContain("CANCELLED");
    expect(recent.at(-1)?.total).toBe(40000);
  });

  it.each([
    [1, "1 commande payée"],
    [2, "2 commandes payées"],
    [0, "0 commande payée"],
  ])("%d is %s", (n, text) => {
    expect(paidOrdersLabel(n)).toBe(text);
  });
});

describe("chart buckets", () => {
  it("put each order of a day in its hour from 6h to 22h; 23:30 in no bar, 14:59:59.500 in 14h", () => {
    const buckets = chartBuckets("today", day, paidSet(fixture, day, all));
    expect(buckets).toHaveLength(17);
    expect(buckets[0].label).toBe("6h");
    expect(buckets.at(-1)?.label).toBe("22h");
    expect(buckets.filter((b) => b.showLabel).map((b) => b.label)).toEqual([
      "6h",
      "9h",
      "12h",
      "15h",
      "18h",
      "21h",
    ]);
    const at = (label: string) => buckets.find((b) => b.label === label)?.value;
    expect(at("9h")).toBe(13000);
    expect(at("12h")).toBe(14500);
    expect(at("14h")).toBe(5000);
    expect(at("15h")).toBe(0);
    expect(buckets.reduce((sum, b) => sum + b.value, 0)).toBe(53500 - 21000);
  });

  it("give a week seven bars from Monday to Sunday, by local date", () => {
    const week = periodRange("week", 0, local(2026, 12, 16));
    const paid = paidSet(fixture, week, all);
    const buckets = chartBuckets("week", week, paid);
    expect(buckets.map((b) => b.label)).toEqual(["Lu", "Ma", "Me", "Je", "Ve", "Sa", "Di"]);
    expect(buckets.map((b) => b.value)).toEqual([0, 40000, 53500, 0, 0, 0, 0]);
  });

  it.each([
    [local(2026, 2, 10), 28],
    [local(2028, 2, 10), 29],
    [local(2026, 11, 10), 30],
    [local(2026, 12, 10), 31],
  ])("give the month of %s one bar per day", (now, days) => {
    const month = periodRange("month", 0, now);
    const buckets = chartBuckets("month", month, [
      order({ total: 100, createdAt: month.to.toISOString() }),
      order({ total: 50, createdAt: month.from.toISOString() }),
    ]);
    expect(buckets).toHaveLength(days);
    expect(buckets[0].value).toBe(50);
    expect(buckets[days - 1].value).toBe(100);
    expect(buckets.filter((b) => b.showLabel).map((b) => b.label)).toEqual(["1", "7", "14", "21", "28"]);
  });

  it("size bars and scroll the day chart to the current hour", () => {
    expect(barHeight(0, 0)).toBe(3);
    expect(barHeight(50, 100)).toBe(36);
    expect(barHeight(100, 100)).toBe(72);
    expect(todayScrollX(5)).toBe(0);
    expect(todayScrollX(14)).toBe(8 * 23 - 80);
    expect(todayScrollX(23)).toBe(16 * 23 - 80);
  });
});
