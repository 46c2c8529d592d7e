import { describe, expect, it } from "vitest";
import {
  allowedTransitions,
  loyaltyBlockApplies,
  paymentRows,
  paymentToggleLabel,
  usableLoyaltyPhone,
} from "@/models/orderDetail";

const session = [{ startedAt: "2026-12-16T09:00:00Z", table: { name: "T1" } }];

describe("the order detail's rules", () => {
  it.each([
    ["PENDING", "ADMIN", ["CANCELLED"]],
    ["PENDING", "STAFF", []],
    ["DELIVERED", "ADMIN", []],
    ["CANCELLED", "ADMIN", []],
  ] as const)("%s for %s offers %j", (status, role, targets) => {
    expect(allowedTransitions({ status }, role)).toEqual(targets);
  });

  it.each([
    [{ paymentStatus: "UNPAID" }, "◯ Non payée — appuyer pour encaisser"],
    [{ paymentStatus: "PAID" }, "✓ Payée — appuyer pour annuler"],
    [{ paymentStatus: "UNPAID", tableSessions: session }, "◯ Non payée — encaissement bloqué"],
    [{ paymentStatus: "PAID", tableSessions: [] }, "✓ Payée — appuyer pour annuler"],
  ] as const)("the toggle of %j reads %s", (order, label) => {
    expect(paymentToggleLabel(order as never)).toBe(label);
  });

  it.each([
    [{ status: "PENDING", type: "TAKEAWAY" }, true, true],
    [{ status: "DELIVERED", type: "DELIVERY" }, true, true],
    [{ status: "CANCELLED", type: "TAKEAWAY" }, true, false],
    [{ status: "PENDING", type: "ON_SITE" }, true, false],
    [{ status: "PENDING", type: "TAKEAWAY" }, false, false],
  ] as const)("the loyalty block for %j with automatic loyalty %s: %s", (order, auto, applies) => {
    expect(loyaltyBlockApplies(order, auto)).toBe(applies);
  });

  it("takes only a real phone for the card lookup", () => {
    expect([usableLoyaltyPhone(" - "), usableLoyaltyPhone(""), usableLoyaltyPhone(undefined)]).toEqual([
      null,
      null,
      null,
    ]);
    expect(usableLoyaltyPhone(" +261 34 ")).toBe("+261 34");
  });

  it("lists the parts of a split, and the method of a one-part split or a single payment", () => {
    expect(
      paymentRows({
        payments: [
          { method: "CARD", amount: 6000 },
          { method: "CASH", amount: 3000 },
        ],
      }).map((r) => [r.label, r.amount]),
    ).toEqual([
      ["Carte", 6000],
      ["Espèces", 3000],
    ]);
    expect(paymentRows({ payments: [{ method: "MVOLA", amount: 9000 }] }).map((r) => r.label)).toEqual([
      "MVola",
    ]);
    expect(paymentRows({ paymentMethod: "ORANGE_MONEY" }).map((r) => r.label)).toEqual(["Orange Money"]);
    expect(paymentRows({})).toEqual([]);
  });
});
