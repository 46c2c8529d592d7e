import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type IntentKey, newIntentKey } from "@/models/intentKey";
import { buildCreateOrderBody, newLinesAfterAppend, type SaleInput } from "@/models/sale";
import { CASH_NEEDS_SHIFT } from "@/models/shift";
import { api, apiPath } from "@/services/api/api";
import { isTimeout } from "@/services/api/apiErrors";
import {
  addPurchase,
  createAndSendCard,
  sendWhatsappToCard,
  validateReward,
} from "@/services/api/loyaltyService";
import { createNotificationTemplate, sendNotification } from "@/services/api/notificationService";
import {
  addItemsToOrder,
  CREATE_ORDER_ERROR,
  createOrder,
  undoOrderPayment,
  updateOrderPayment,
} from "@/services/api/orderService";
import {
  addToQueue,
  createReservation,
  linkQueueOrder,
  seatQueueEntry,
  startReservation,
  startTableSession,
  upsertTable,
} from "@/services/api/poolTableService";
import {
  addModifierOption,
  createCategory,
  createItem,
  createModifierGroup,
  createUser,
  removeClosedDate,
} from "@/services/api/pymService";
import {
  AMOUNT_TOO_LARGE_MESSAGE,
  closeShift,
  createCashMovement,
  expectedCash,
  formatDifference,
  formatShiftAmount,
  getActiveShift,
  INVALID_AMOUNT_MESSAGE,
  listShifts,
  openShift,
  readAmount,
} from "@/services/api/shiftService";
import { adjustStock, declareLoss, produceIngredient, restockIngredient } from "@/services/api/stockService";
import {
  createStore,
  deleteStore,
  deleteStoreMenuOverride,
  getMyStores,
  getStoreMenu,
  removeStoreClosedDate,
} from "@/services/api/storeService";
import { addOrganizationAdmin, createOrganization } from "@/services/api/superAdminService";

type Method = "get" | "post" | "put" | "patch" | "delete";
const calls: { method: Method; args: unknown[] }[] = [];
let nextAnswer: { ok: boolean; status: number; data: unknown; problem: string | null };

function answer(data: unknown, status = 200) {
  nextAnswer = { ok: status < 300, status, data, problem: status < 300 ? null : "CLIENT_ERROR" };
}

beforeEach(() => {
  calls.length = 0;
  answer({ data: null });
  for (const method of ["get", "post", "put", "patch", "delete"] as Method[]) {
    vi.spyOn(api, method).mockImplementation(((...args: unknown[]) => {
      calls.push({ method, args });
      return Promise.resolve(nextAnswer);
    }) as never);
  }
});
afterEach(() => vi.restoreAllMocks());

const NNBSP = "\u202f";
const KEY: IntentKey = newIntentKey("test");

describe("shift service", () => {
  it("sends only the filter keys that are set, in order, and no query at all without them", async () => {
    answer({ data: [] });
    await listShifts();
    await listShifts({ status: "OPEN" });
    await listShifts({ dateTo: new Date("2026-01-02T00:00:00Z"), status: "CLOSED", storeId: "s1" });
    expect(calls.map((c) => c.args)).toEqual([
      ["/shifts", undefined],
      ["/shifts", { status: "OPEN" }],
      ["/shifts", { storeId: "s1", status: "CLOSED", dateTo: "2026-01-02T00:00:00.000Z" }],
    ]);
    expect(Object.keys(calls[2].args[1] as object)).toEqual(["storeId", "status", "dateTo"]);
  });

  it("opens and closes with the documented bodies and reads the data envelope", async () => {
    answer({ data: { id: "sh1", status: "OPEN", openingCash: 5 } });
    const opened = await openShift({ openingCash: 5, storeId: "s1", deviceId: "d1" } as never, KEY);
    expect(opened.id).toBe("sh1");
    expect(Object.keys(calls[0].args[1] as object)).toEqual(["deviceId", "storeId", "openingCash"]);
    expect(calls[0].args[2]).toEqual({ headers: { "Idempotency-Key": KEY } });
    await closeShift("sh1", 430, KEY);
    expect(calls[1]).toEqual({
      method: "patch",
      args: ["/shifts/sh1/close", { closingCash: 430 }, { headers: { "Idempotency-Key": KEY } }],
    });
  });

  it("treats a null active shift as none and throws the back-end's text on failure", async () => {
    answer({ data: null });
    await expect(getActiveShift("d1")).resolves.toBeNull();
    expect(calls[0].args).toEqual(["/shifts/active", { deviceId: "d1" }]);
    answer({ error: "Caisse introuvable" }, 404);
    await expect(getActiveShift("zz")).rejects.toThrow("Caisse introuvable");
  });

  it.each([
    ["float, cash sales, in and out", 100, { CASH: 300 }, [50], [20], 430],
    ["no cash entry", 100, { CARD: 900 }, [50], [20], 130],
    ["no movements", 50000, { CASH: 17000 }, [], [], 67000],
  ])("expected cash: %s", (_name, opening, byPayment, ins, outs, expected) => {
    const movements = [
      ...ins.map((amount) => ({ type: "IN" as const, amount })),
      ...outs.map((amount) => ({ type: "OUT" as const, amount })),
    ];
    expect(expectedCash(opening, { byPayment }, movements)).toBe(expected);
  });

  it("writes shift amounts rounded with French grouping and signs differences", () => {
    expect(formatShiftAmount(46499.6)).toBe(`46${NNBSP}500 Ar`);
    expect(formatShiftAmount(undefined)).toBe("0 Ar");
    expect(formatDifference(400 - 430)).toBe("-30 Ar");
    expect(formatDifference(0)).toBe("+0 Ar");
    expect(formatDifference(1500)).toBe(`+1${NNBSP}500 Ar`);
  });

  it.each([
    ["", 0],
    ["   ", 0],
    ["2,5", 2.5],
    [" 15000 ", 15000],
    ["1.5", 1.5],
    ["48 500", 48500],
    ["48\u00a0500", 48500],
    [`48${NNBSP}500,5`, 48500.5],
    ["10 000 000 000", 10_000_000_000],
  ])("reads the typed amount %j as %d", (text, value) => {
    expect(readAmount(text)).toEqual({ ok: true, value });
  });

  it.each(["abc", "12abc", "2,5,0", "--1", "Infinity", "1e400", "0x10", "1e3"])(
    "refuses %j with a French message instead of sending null",
    (text) => {
      expect(readAmount(text)).toEqual({ ok: false, error: INVALID_AMOUNT_MESSAGE });
    },
  );

  it.each(["10000000001", "999999999999999999999", "-20 000 000 000"])(
    "refuses %j as above the ceiling before anything is sent",
    (text) => {
      expect(readAmount(text)).toEqual({ ok: false, error: AMOUNT_TOO_LARGE_MESSAGE });
    },
  );
});

const baseSale: SaleInput = {
  type: "ON_SITE",
  payment: { mode: "single", method: "CASH" },
  customerName: "  ",
  customerPhone: "",
  lines: [{ menuItemId: "m1", name: "Crêpe", price: 4500, quantity: 2, options: [], packagingPrice: 300 }],
};

describe("sale records", () => {
  it("builds the creation body in documented key order with defaults", () => {
    const body = buildCreateOrderBody({ ...baseSale, activeStoreId: "s1", shiftId: "sh1", deviceId: "d1" });
    expect(Object.keys(body)).toEqual([
      "type",
      "paymentMethod",
      "paymentStatus",
      "customerName",
      "customerPhone",
      "total",
      "storeId",
      "shiftId",
      "deviceId",
      "items",
    ]);
    expect(body).toMatchObject({
      customerName: "Client",
      customerPhone: "-",
      total: 9000,
      paymentStatus: "PAID",
    });
    expect(body.items[0]).toEqual({
      menuItemId: "m1",
      name: "Crêpe",
      price: 4500,
      quantity: 2,
      options: [],
      subtotal: 9000,
    });
  });

  it.each<[string, Partial<SaleInput>, Record<string, unknown>, string[]]>([
    [
      "deferred",
      { payment: { mode: "deferred" } },
      { paymentStatus: "UNPAID" },
      ["paymentMethod", "payments"],
    ],
    [
      "split with one part above 0",
      {
        payment: {
          mode: "split",
          payments: [
            { method: "CASH", amount: 0 },
            { method: "MVOLA", amount: 9000 },
          ],
        },
      },
      { payments: [{ method: "MVOLA", amount: 9000 }], paymentStatus: "PAID" },
      ["paymentMethod"],
    ],
    ["comment of blanks", { comment: "   " }, {}, ["notes"]],
    [
      "comment and gift",
      { comment: " sans sucre ", giftValidated: true },
      { notes: "sans sucre | 🎁 Cadeau fidélité offert" },
      [],
    ],
    ["gift alone", { giftValidated: true }, { notes: "🎁 Cadeau fidélité offert" }, []],
    ["default store", { defaultStoreId: "def" }, { storeId: "def" }, []],
    ["no store", {}, {}, ["storeId", "shiftId", "deviceId"]],
    ["take-away packaging", { type: "TAKEAWAY" }, { total: 9600 }, []],
    [
      "card phone wins",
      { customerPhone: " 034 ", cardCustomerPhone: "+261340000001" },
      { customerPhone: "+261340000001" },
      [],
    ],
    [
      "automatic loyalty keeps the typed phone",
      { loyaltyAutoEnabled: true, customerPhone: " 034 ", cardCustomerPhone: "+261340000001" },
      { customerPhone: "034" },
      [],
    ],
  ])("creation body: %s", (_name, change, expected, absent) => {
    const body = buildCreateOrderBody({ ...baseSale, ...change }) as unknown as Record<string, unknown>;
    expect(body).toMatchObject(expected);
    for (const key of absent) expect(body).not.toHaveProperty(key);
  });

  it("sends option adjustments already inside the unit price", () => {
    const options = [
      { id: "o1", name: "A", priceAdjustment: 500 },
      { id: "o2", name: "B", priceAdjustment: 1000 },
    ];
    const body = buildCreateOrderBody({
      ...baseSale,
      lines: [{ menuItemId: "m", name: "X", price: 3000 + 1500, quantity: 2, options }],
    });
    expect(body.items[0]).toMatchObject({ price: 4500, subtotal: 9000, options });
  });

  it('reports the fixed text, with the back-end\'s reason after " : " when it gave one', async () => {
    answer({ error: "Sous-total incohérent pour X" }, 400);
    await expect(createOrder(buildCreateOrderBody(baseSale), KEY)).rejects.toMatchObject({
      message: `${CREATE_ORDER_ERROR} : Sous-total incohérent pour X`,
      reason: "Sous-total incohérent pour X",
    });
    answer("", 500);
    await expect(createOrder(buildCreateOrderBody(baseSale), KEY)).rejects.toMatchObject({
      message: CREATE_ORDER_ERROR,
      reason: null,
    });
    answer("");
    await expect(createOrder(buildCreateOrderBody(baseSale), KEY)).rejects.toThrow(CREATE_ORDER_ERROR);
    answer({ data: { id: "o1", reference: "CMD-0006" } });
    await expect(createOrder(buildCreateOrderBody(baseSale), KEY)).resolves.toMatchObject({
      reference: "CMD-0006",
    });
  });

  it("appends lines and tells the new ones by id, even when they repeat an item", async () => {
    answer({ data: { items: [] } });
    await addItemsToOrder("o1", baseSale.lines, KEY);
    expect(calls[0].args[0]).toBe("/orders/o1/items");
    expect((calls[0].args[1] as { items: unknown[] }).items).toHaveLength(1);
    const line = (id: string) => ({ id, name: "Crêpe", price: 1, quantity: 1, options: [], subtotal: 1 });
    const before = { items: [line("a"), line("b"), line("c")] };
    const after = { items: [line("a"), line("b"), line("c"), line("d"), line("e")] };
    expect(newLinesAfterAppend(before, after).map((l) => l.id)).toEqual(["d", "e"]);
  });
});

describe("collecting an order", () => {
  it("refuses cash without this till's open shift before sending; other methods go out without it", async () => {
    await expect(
      updateOrderPayment("o1", { paymentStatus: "PAID", paymentMethod: "CASH" }, undefined, KEY),
    ).rejects.toThrow(CASH_NEEDS_SHIFT);
    expect(calls).toEqual([]);
    answer({ data: { id: "o1" } });
    await updateOrderPayment("o1", { paymentStatus: "PAID", paymentMethod: "CARD" }, undefined, KEY);
    await undoOrderPayment("o1");
    expect(calls.map((c) => c.args.slice(1))).toEqual([
      [{ paymentStatus: "PAID", paymentMethod: "CARD" }, { headers: { "Idempotency-Key": KEY } }],
      [{ paymentStatus: "UNPAID" }],
    ]);
  });
});

describe("writes that move money or stock", () => {
  const stock = { storeId: "s1", ingredientId: "i1", quantity: 1, unit: "kg" };
  it.each<[string, (key: IntentKey) => Promise<unknown>, string]>([
    ["a sale", (key) => createOrder(buildCreateOrderBody(baseSale), key), "/orders"],
    ["an append", (key) => addItemsToOrder("o1", baseSale.lines, key), "/orders/o1/items"],
    [
      "a cash movement",
      (key) => createCashMovement("sh1", { type: "OUT", amount: 5, reason: "r" }, key),
      "/shifts/sh1/movements",
    ],
    ["a purchase", (key) => addPurchase("k1", { amount: 5 }, key), "/loyalty/cards/k1/purchases"],
    ["a gift", (key) => validateReward("k1", key), "/loyalty/cards/k1/rewards/validate"],
    ["a restock", (key) => restockIngredient(stock, key), "/stock/restock"],
    [
      "an adjustment",
      (key) => adjustStock({ storeId: "s1", ingredientId: "i1", newQuantity: 3, unit: "kg" }, key),
      "/stock/adjust",
    ],
    ["a loss", (key) => declareLoss({ ...stock, reason: "casse" }, key), "/stock/loss"],
    ["a production", (key) => produceIngredient(stock, key), "/stock/ingredients/i1/produce"],
  ])("%s carries its key as Idempotency-Key", async (_name, write, path) => {
    answer({ data: { id: "o1", reference: "CMD-1", items: [] }, result: {} });
    await write(KEY);
    expect(calls).toHaveLength(1);
    expect(calls[0].args[0]).toBe(path);
    expect(calls[0].args[2]).toEqual({ headers: { "Idempotency-Key": KEY } });
  });

  it.each<[string, (key: IntentKey) => Promise<unknown>, string]>([
    ["a broadcast", (key) => sendNotification("Soirée crêpes", key), "/notifications/send"],
    [
      "a card and its welcome message",
      (key) => createAndSendCard({ fullName: "Hanta", phoneNumber: "+261341111111" }, key),
      "/loyalty/cards/create-and-send",
    ],
    ["a card's message", (key) => sendWhatsappToCard("k1", key), "/loyalty/cards/k1/whatsapp-send"],
    [
      "a message type",
      (key) =>
        createNotificationTemplate({ name: "Soirée", emoji: "🎉", defaultText: "t", sortOrder: 1 }, key),
      "/notifications/templates",
    ],
    ["a store", (key) => createStore({ name: "Ivandry" } as never, key), "/stores"],
    ["an account", (key) => createUser({ email: "a@b.c" } as never, key), "/users"],
    ["a category", (key) => createCategory({ name: "Crêpes" } as never, key), "/menu/categories"],
    ["an item", (key) => createItem({ name: "Chocolat" } as never, key), "/menu/items"],
    ["an option group", (key) => createModifierGroup({ name: "Garnitures" } as never, key), "/modifiers"],
    ["an option", (key) => addModifierOption("g1", { name: "Miel" } as never, key), "/modifiers/g1/options"],
    ["a table", (key) => upsertTable({ storeId: "s1", name: "T1", tiers: [] } as never, key), "/tables"],
    ["a queue entry", (key) => addToQueue({ storeId: "s1", name: "Rakoto" } as never, key), "/tables/queue"],
    [
      "a reservation",
      (key) => createReservation({ storeId: "s1", name: "Rakoto", reservedFor: "x" } as never, key),
      "/tables/reservations",
    ],
    [
      "a session started",
      (key) => startTableSession("t1", { orderId: "o1" }, key),
      "/tables/t1/sessions/start",
    ],
    [
      "a queue entry seated",
      (key) => seatQueueEntry("q1", "t1", { orderId: "o1" }, key),
      "/tables/queue/q1/seat",
    ],
    [
      "a reservation started",
      (key) => startReservation("r1", "t1", undefined, key),
      "/tables/reservations/r1/start",
    ],
    ["an order for a waiting customer", (key) => linkQueueOrder("q1", {}, key), "/tables/queue/q1/order"],
    [
      "an organisation",
      (key) => createOrganization({ name: "Crêperie" } as never, key),
      "/super/organizations",
    ],
    [
      "an organisation's administrator",
      (key) => addOrganizationAdmin("org1", { email: "a@b.c" } as never, key),
      "/super/organizations/org1/admins",
    ],
  ])("%s carries its key as Idempotency-Key", async (_name, write, path) => {
    answer({ data: { id: "x1" }, result: { id: "x1" } });
    await write(KEY);
    expect(calls).toHaveLength(1);
    expect(calls[0].args[0]).toBe(path);
    expect(calls[0].args[2]).toEqual({ headers: { "Idempotency-Key": KEY } });
  });

  it.each([
    ["a queue entry", () => seatQueueEntry("q1", "t1", { shiftId: "sh1" }, KEY)],
    ["a reservation", () => startReservation("r1", "t1", { shiftId: "sh1" }, KEY)],
  ])("%s is seated with the start's body and its table", async (_name, seat) => {
    await seat();
    expect(calls[0].args[1]).toEqual({ shiftId: "sh1", tableId: "t1" });
  });

  it("a sale whose answer timed out fails as a time-out, not as a refused creation", async () => {
    nextAnswer = { ok: false, status: undefined as never, data: undefined, problem: "TIMEOUT_ERROR" };
    const failure = await createOrder(buildCreateOrderBody(baseSale), KEY).catch((error: unknown) => error);
    expect(isTimeout(failure)).toBe(true);
  });

  it.each([
    ["beside the order", { data: { id: "o1", items: [] }, appendedItemIds: ["n1", "n2"] }, ["n1", "n2"]],
    ["inside the order", { data: { id: "o1", items: [], appendedItemIds: ["n3"] } }, ["n3"]],
    ["nowhere", { data: { id: "o1", items: [] } }, null],
  ])("an append's created line ids are read %s", async (_name, body, ids) => {
    answer(body);
    const appended = await addItemsToOrder("o1", baseSale.lines, KEY);
    expect(appended.order.id).toBe("o1");
    expect(appended.appendedItemIds).toEqual(ids);
  });
});

describe("tables and store services", () => {
  it("sends {} for a session start or queue link without a body", async () => {
    await startTableSession("t1", undefined, KEY);
    await linkQueueOrder("q1", {}, KEY);
    expect(calls.map((c) => c.args.slice(0, 2))).toEqual([
      ["/tables/t1/sessions/start", {}],
      ["/tables/queue/q1/order", {}],
    ]);
  });

  it.each([
    ["without optional keys", { phone: "", note: " " }, {}],
    ["party size in letters", { partySize: "abc" }, { partySize: null }],
    ["party size with spaces", { partySize: " 4 " }, { partySize: 4 }],
  ])("queue entry %s", async (_name, extra, expected) => {
    await addToQueue({ storeId: "s1", name: "Rakoto", expectedDurationMinutes: 60, ...extra }, KEY);
    const body = JSON.parse(JSON.stringify(calls[0].args[1]));
    expect(body).toEqual({ storeId: "s1", name: "Rakoto", expectedDurationMinutes: 60, ...expected });
  });

  it("deletes by path only and reads the user's stores", async () => {
    await deleteStore("s1");
    await removeStoreClosedDate("s1", "2026-12-25");
    expect(calls.map((c) => c.args)).toEqual([["/stores/s1"], ["/stores/s1/closed-dates/2026-12-25"]]);
    answer({ data: [{ id: "s1", name: "Analakely", isActive: true }] });
    await expect(getMyStores()).resolves.toHaveLength(1);
  });
});

describe("request paths", () => {
  it("escapes every placed value as one segment", () => {
    expect(apiPath`/stores/${"a/b?c#d"}/menu/${"x y"}`).toBe("/stores/a%2Fb%3Fc%23d/menu/x%20y");
    expect(apiPath`/orders/${7}`).toBe("/orders/7");
  });

  it("are taken by the client only as `apiPath` makes them", () => {
    const id = "a/b";
    // @ts-expect-error a value placed in a path by hand is not escaped: the client refuses it
    void api.get(`/stores/${id}/menu`);
    void api.get(apiPath`/stores/${id}/menu`);
  });

  it.each([
    ["store menu", () => getStoreMenu("s/1?x"), "/stores/s%2F1%3Fx/menu"],
    [
      "cash movement",
      () => createCashMovement("sh/../1", { type: "IN", amount: 5, reason: "r" }, KEY),
      "/shifts/sh%2F..%2F1/movements",
    ],
    [
      "store closed date",
      () => removeStoreClosedDate("s1", "25/12?x"),
      "/stores/s1/closed-dates/25%2F12%3Fx",
    ],
    ["closed date", () => removeClosedDate("c?1"), "/settings/closed-dates/c%3F1"],
    ["menu override", () => deleteStoreMenuOverride("s#1", "i/1"), "/stores/s%231/menu/i%2F1"],
    ["order items", () => addItemsToOrder("o/1", [], KEY), "/orders/o%2F1/items"],
  ])("%s: an id with / or ? stays in its segment", async (_name, call, path) => {
    answer({ data: {} });
    await call();
    expect(calls[0].args[0]).toBe(path);
  });
});
