import { describe, expect, it } from "vitest";
import {
  activeFilterCount,
  appendPage,
  canGoForward,
  DEFAULT_FILTERS,
  dayChipLabel,
  filterToggleLabel,
  mergePoll,
  type OrderFilters,
  orderQueryParams,
  orderTimeLabel,
  pendingCount,
  previousDay,
  replaceOrder,
  statusChipLabel,
  visibleOrders,
} from "@/models/orderList";
import type { Order } from "@/models/sale";

const NOW = new Date(2026, 11, 16, 12, 0, 0);
const at = (dayOffset: number, hour: number, minute = 0) =>
  new Date(2026, 11, 16 + dayOffset, hour, minute).toISOString();

function order(id: string, more: Partial<Order> = {}): Order {
  return {
    id,
    reference: `CMD-${id}`,
    type: "ON_SITE",
    paymentStatus: "UNPAID",
    customerName: "Client",
    customerPhone: "-",
    total: 1000,
    items: [],
    status: "PENDING",
    createdAt: at(0, 10),
    ...more,
  };
}
const ids = (list: readonly Order[]) => list.map((o) => o.id);

describe("the query of GET /orders", () => {
  it.each([
    [
      { limit: 50, skip: 0 },
      { limit: "50", skip: "0" },
    ],
    [
      { status: "PENDING", storeId: "s1", limit: 50, skip: 0 },
      { status: "PENDING", storeId: "s1", limit: "50", skip: "0" },
    ],
    [
      { storeId: null, deviceId: "", limit: 50, skip: 100 },
      { limit: "50", skip: "100" },
    ],
    [
      { from: "2026-12-01", to: "2026-12-31" },
      { from: "2026-12-01", to: "2026-12-31" },
    ],
    [
      { deviceId: "d1", storeId: "s1", skip: 0 },
      { storeId: "s1", deviceId: "d1", skip: "0" },
    ],
  ])("%j → %j, keys in their order", (query, expected) => {
    const params = orderQueryParams(query);
    expect(params).toEqual(expected);
    expect(Object.keys(params)).toEqual(Object.keys(expected));
  });
});

describe("merging a poll and a further page into the loaded list", () => {
  const loaded = [order("b"), order("a", { status: "PENDING" }), order("old")];
  it.each([
    ["a new order goes in front", [order("c"), order("b")], ["c", "b", "a", "old"]],
    ["two new orders keep the page's order", [order("d"), order("c")], ["d", "c", "b", "a", "old"]],
    ["an order that left the page stays", [order("b")], ["b", "a", "old"]],
    ["an empty page changes nothing", [], ["b", "a", "old"]],
  ])("%s", (_name, page, expected) => {
    expect(ids(mergePoll(loaded, page))).toEqual(expected);
  });

  it("keeps what a poll does not change: the same list, or the same unchanged orders", () => {
    // A page read afresh: equal orders, other objects.
    expect(mergePoll(loaded, [order("a", { status: "PENDING" }), order("old")])).toBe(loaded);
    const changed = mergePoll(loaded, [order("a", { status: "DELIVERED" }), order("old")]);
    expect(changed).not.toBe(loaded);
    expect(changed[1].status).toBe("DELIVERED");
    expect(changed[0]).toBe(loaded[0]);
    expect(changed[2]).toBe(loaded[2]);
  });

  it("replaces a loaded order where it stands", () => {
    const merged = mergePoll(loaded, [order("a", { status: "DELIVERED" })]);
    expect(ids(merged)).toEqual(["b", "a", "old"]);
    expect(merged[1].status).toBe("DELIVERED");
    expect(merged[0]).toBe(loaded[0]);
  });

  it("appends only the orders of a page not held yet, at the end", () => {
    expect(ids(appendPage(loaded, [order("old"), order("older"), order("oldest")]))).toEqual([
      "b",
      "a",
      "old",
      "older",
      "oldest",
    ]);
  });

  it("puts an answered order in place, or in front when it was not loaded", () => {
    expect(ids(replaceOrder(loaded, order("a", { status: "CANCELLED" })))).toEqual(["b", "a", "old"]);
    expect(ids(replaceOrder(loaded, order("z")))).toEqual(["z", "b", "a", "old"]);
  });
});

describe("the visible list", () => {
  const list = [
    order("today-pos", { createdAt: at(0, 9) }),
    order("today-web-paid", { type: "DELIVERY", paymentStatus: "PAID", createdAt: at(0, 11) }),
    order("today-done", { status: "DELIVERED", createdAt: at(0, 8) }),
    order("yesterday", { type: "TAKEAWAY", createdAt: at(-1, 23, 59) }),
    order("midnight", { createdAt: new Date(2026, 11, 16, 0, 0, 0, 0).toISOString() }),
    order("cancelled-old", { status: "CANCELLED", createdAt: at(-5, 12) }),
  ];
  const f = (more: Partial<OrderFilters>): OrderFilters => ({ ...DEFAULT_FILTERS, ...more });
  it.each([
    ["the defaults: today's pending, newest first", f({}), ["today-web-paid", "today-pos", "midnight"]],
    ["every status today", f({ status: "ALL" }), ["today-web-paid", "today-pos", "today-done", "midnight"]],
    ["yesterday", f({ dayOffset: -1 }), ["yesterday"]],
    ["every day, cancelled", f({ dayOffset: null, status: "CANCELLED" }), ["cancelled-old"]],
    ["web only", f({ dayOffset: null, source: "web" }), ["today-web-paid", "yesterday"]],
    ["till only", f({ source: "pos" }), ["today-pos", "midnight"]],
    ["paid", f({ dayOffset: null, status: "ALL", payment: "paid" }), ["today-web-paid"]],
    ["unpaid web", f({ dayOffset: null, source: "web", payment: "unpaid" }), ["yesterday"]],
    ["a day with nothing", f({ dayOffset: -2 }), []],
  ])("%s", (_name, filters, expected) => {
    expect(ids(visibleOrders(list, filters, NOW))).toEqual(expected);
  });

  it("keeps the loaded order for equal times", () => {
    const same = [order("x", { createdAt: at(0, 9) }), order("y", { createdAt: at(0, 9) })];
    expect(ids(visibleOrders(same, DEFAULT_FILTERS, NOW))).toEqual(["x", "y"]);
  });
});

describe("counts and labels", () => {
  const list = [order("1"), order("2"), order("3", { status: "DELIVERED" })];
  it("counts chips over the whole loaded list; ALL has none; zero is not shown", () => {
    expect(statusChipLabel("PENDING", "Attente", list)).toBe("Attente (2)");
    expect(statusChipLabel("DELIVERED", "Livrées", list)).toBe("Livrées (1)");
    expect(statusChipLabel("CANCELLED", "Annulées", list)).toBe("Annulées");
    expect(statusChipLabel("ALL", "Toutes", list)).toBe("Toutes");
    expect(pendingCount(list)).toBe(2);
  });

  it.each([
    [{}, 1, "Filtres · 1"],
    [{ dayOffset: null }, 0, "Filtres"],
    [{ dayOffset: -3, source: "web", deviceId: "d1" }, 3, "Filtres · 3"],
    [{ dayOffset: null, storeId: "s1", payment: "paid", status: "ALL" }, 0, "Filtres"],
  ] as const)("filters %j count %i", (more, n, label) => {
    const filters = { ...DEFAULT_FILTERS, ...more } as OrderFilters;
    expect(activeFilterCount(filters)).toBe(n);
    expect(filterToggleLabel(filters)).toBe(label);
  });

  it("moves the day without ever reaching the future", () => {
    expect(previousDay(null)).toBe(-1);
    expect(previousDay(-1)).toBe(-2);
    expect([canGoForward(null), canGoForward(0), canGoForward(-1)]).toEqual([false, false, true]);
    expect([dayChipLabel(null, NOW), dayChipLabel(0, NOW), dayChipLabel(-1, NOW)]).toEqual([
      "Choisir",
      "Aujourd'hui",
      "Hier",
    ]);
    expect(dayChipLabel(-11, NOW)).toBe("5 déc.");
  });

  it("writes the card's time", () => {
    expect(orderTimeLabel(new Date(2026, 11, 16, 9, 5).toISOString(), NOW)).toBe("Aujourd'hui 09:05");
    expect(orderTimeLabel(new Date(2026, 11, 5, 18, 30).toISOString(), NOW)).toBe("05 déc. 18:30");
  });
});
