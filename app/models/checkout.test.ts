import { describe, expect, it } from "vitest";
import { buildCreateOrderBody } from "@/models/sale";
import { type CartLine, formatMoney } from "./cart";
import {
  type CheckoutState,
  changeOf,
  initialCheckoutState,
  packagingOf,
  readTypedAmount,
  saleInputOf,
  splitBadge,
  totalToPay,
  typeSplitAmount,
  validateCashMovement,
  validateCheckout,
} from "./checkout";

const line = (menuItemId: string, price: number, quantity: number, packagingPrice = 0): CartLine => ({
  lineKey: menuItemId,
  menuItemId,
  name: menuItemId,
  price,
  quantity,
  packagingPrice,
  options: [],
});
// Two items with 500 of packaging each, 10000 in all.
const cart = [line("a", 6000, 1, 500), line("b", 4000, 1, 500)];
const state = (over: Partial<CheckoutState> = {}): CheckoutState => ({ ...initialCheckoutState(), ...over });
const NNBSP = "\u202f";
const NBSP = "\u00a0";

describe("typed amounts", () => {
  it.each([
    ["12000", 12000],
    [`1 500,5`, 1500.5],
    [`1${NNBSP}500${NBSP}000`, 1500000],
    ["  8000 ", 8000],
    ["2,5,1", null],
    ["", null],
    ["   ", null],
    ["abc", null],
    ["0x10", null],
    ["Infinity", null],
    ["1e3", null],
    [",5", 0.5],
  ])("%j reads as %j", (text, value) => {
    expect(readTypedAmount(text)).toBe(value);
  });
});

describe("totals, packaging and change", () => {
  it("charges packaging per unit on take-away only", () => {
    const two = [line("a", 5000, 2, 500)];
    expect(packagingOf(two, "TAKEAWAY")).toBe(1000);
    expect(totalToPay(two, "TAKEAWAY")).toBe(11000);
    expect(packagingOf(two, "ON_SITE")).toBe(0);
    expect(totalToPay(two, "ON_SITE")).toBe(10000);
  });

  it.each([
    ["CASH", "12000", 2000],
    ["CASH", "12 000", 2000],
    ["CASH", "8000", -2000],
    ["CASH", "", 0],
    ["CASH", "abc", 0],
    ["MVOLA", "12000", 0],
  ] as const)("%s with %j received on 10000 gives back %i", (method, received, change) => {
    expect(changeOf(method, received, 10000)).toBe(change);
  });
});

describe("received amount", () => {
  it.each([
    { received: "8000", ok: false, shown: formatMoney(8000) },
    { received: "abc", ok: false, shown: "abc" },
    { received: "12000", ok: true },
    { received: "10 000", ok: true },
    { received: "", ok: true },
    { received: "  ", ok: true },
  ])("cash received $received on 10000: accepted $ok", ({ received, ok, shown }) => {
    const result = validateCheckout(state({ received }), 10000);
    if (ok) expect(result).toEqual({ ok: true, payment: { mode: "single", method: "CASH" } });
    else
      expect(result).toEqual({
        ok: false,
        title: "Montant insuffisant",
        message: `Le montant reçu (${shown}) est inférieur au total (${formatMoney(10000)}).`,
      });
  });

  it("is not checked for another method, a split or a deferred sale", () => {
    expect(validateCheckout(state({ method: "CARD", received: "1" }), 10000).ok).toBe(true);
    expect(validateCheckout(state({ deferred: true, received: "1" }), 10000)).toEqual({
      ok: true,
      payment: { mode: "deferred" },
    });
  });
});

describe("split payment", () => {
  const empty = initialCheckoutState().splitLines;

  it("typing the first line fills the second with the rest, unless the rest is negative", () => {
    const filled = typeSplitAmount(empty, 0, "6000", 10000);
    expect(filled.map((l) => l.amount)).toEqual(["6000", "4000"]);
    const over = typeSplitAmount(filled, 0, "12000", 10000);
    expect(over.map((l) => l.amount)).toEqual(["12000", "4000"]);
    const second = typeSplitAmount(filled, 1, "3000", 10000);
    expect(second.map((l) => l.amount)).toEqual(["6000", "3000"]);
    expect(typeSplitAmount(empty, 0, "abc", 10000)[1].amount).toBe("10000");
    expect(typeSplitAmount(empty, 0, "6 000,5", 10000)[1].amount).toBe("3999.5");
  });

  it.each([
    ["6000", "4000", "ok", `✓ Total : ${formatMoney(10000)}`],
    ["6000", "4001", "ok", `✓ Total : ${formatMoney(10000)}`],
    ["6000", "1000", "remaining", `Restant : ${formatMoney(3000)}`],
    ["6000", "abc", "remaining", `Restant : ${formatMoney(4000)}`],
    ["6000", "4002", "over", `Dépassement : ${formatMoney(2)}`],
  ])("%s + %s on 10000 shows the %s badge", (a, b, kind, text) => {
    expect(
      splitBadge(
        [
          { method: "CASH", amount: a },
          { method: "MVOLA", amount: b },
        ],
        10000,
      ),
    ).toEqual({ kind, text });
  });

  it.each([
    ["6000", "4001", true],
    ["6000", "3999", true],
    ["6000", "4002", false],
    ["6000", "", false],
  ])("%s + %s on 10000 is accepted: %s", (a, b, ok) => {
    const result = validateCheckout(
      state({
        split: true,
        splitLines: [
          { method: "CASH", amount: a },
          { method: "CARD", amount: b },
        ],
      }),
      10000,
    );
    expect(result.ok).toBe(ok);
    if (!result.ok) {
      const sum = 6000 + (Number(b) || 0);
      expect(result).toEqual({
        ok: false,
        title: "Montant invalide",
        message: `La somme des paiements (${formatMoney(sum)}) doit correspondre au total (${formatMoney(10000)}).`,
      });
    }
  });

  it("a line at 0 is left out: one part is sent, without a payment method", () => {
    const sheet = state({
      split: true,
      orderType: "TAKEAWAY",
      splitLines: [
        { method: "ORANGE_MONEY", amount: "11 000" },
        { method: "MVOLA", amount: "0" },
      ],
    });
    const result = validateCheckout(sheet, totalToPay(cart, "TAKEAWAY"));
    if (!result.ok) throw new Error(result.message);
    const body = buildCreateOrderBody(
      saleInputOf(sheet, result.payment, cart, { loyaltyAutoEnabled: false }),
    );
    expect(body.payments).toEqual([{ method: "ORANGE_MONEY", amount: 11000 }]);
    expect("paymentMethod" in body).toBe(false);
    expect(body.total).toBe(11000);
  });
});

describe("the order body from the sheet", () => {
  const context = { loyaltyAutoEnabled: false, activeStoreId: "s1", shiftId: "sh1", deviceId: "d1" };

  it("a deferred sale is unpaid, with no payment key, and keeps the typed customer", () => {
    const sheet = state({ deferred: true, split: true, customerName: "  Rivo ", comment: " sans sucre " });
    const result = validateCheckout(sheet, 10000);
    if (!result.ok) throw new Error(result.message);
    const body = buildCreateOrderBody(saleInputOf(sheet, result.payment, cart, context));
    expect(Object.keys(body)).toEqual([
      "type",
      "paymentStatus",
      "customerName",
      "customerPhone",
      "total",
      "notes",
      "storeId",
      "shiftId",
      "deviceId",
      "items",
    ]);
    expect(body).toMatchObject({
      type: "ON_SITE",
      paymentStatus: "UNPAID",
      customerName: "Rivo",
      customerPhone: "-",
      total: 10000,
      notes: "sans sucre",
    });
  });

  it("a cash sale sends the method, no received amount, and the option lines", () => {
    const withOptions: CartLine = {
      ...line("c", 4500, 2),
      lineKey: "c|o1,o2",
      options: [
        { id: "o1", name: "Oeuf", priceAdjustment: 500, groupId: "g" },
        { id: "o2", name: "Sarrasin", priceAdjustment: 1000, groupId: "h" },
      ],
    };
    const sheet = state({ received: "20000" });
    const result = validateCheckout(sheet, 9000);
    if (!result.ok) throw new Error(result.message);
    const body = buildCreateOrderBody(saleInputOf(sheet, result.payment, [withOptions], context));
    expect(body.paymentMethod).toBe("CASH");
    expect(body.paymentStatus).toBe("PAID");
    expect(body.items).toEqual([
      {
        menuItemId: "c",
        name: "c",
        price: 4500,
        quantity: 2,
        options: [
          { id: "o1", name: "Oeuf", priceAdjustment: 500 },
          { id: "o2", name: "Sarrasin", priceAdjustment: 1000 },
        ],
        subtotal: 9000,
      },
    ]);
    expect(JSON.stringify(body)).not.toContain("20000");
  });
});

describe("cash movement", () => {
  it.each([
    ["1 500,5", "  apport ", { ok: true, body: { type: "IN", amount: 1500.5, reason: "apport" } }],
    ["abc", "", { ok: false, title: "Montant invalide", message: "Saisissez un montant positif." }],
    ["0", "x", { ok: false, title: "Montant invalide", message: "Saisissez un montant positif." }],
    ["-5", "x", { ok: false, title: "Montant invalide", message: "Saisissez un montant positif." }],
    ["500", "   ", { ok: false, title: "Motif requis", message: "Indiquez le motif de ce mouvement." }],
  ])("%j with reason %j", (amount, reason, expected) => {
    expect(validateCashMovement("IN", amount, reason)).toEqual(expected);
  });
});
