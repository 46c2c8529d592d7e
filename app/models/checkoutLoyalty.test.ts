import { describe, expect, it } from "vitest";
import {
  afterSale,
  automaticOffer,
  checkTypedCard,
  counterLoyaltyMode,
  lookupCode,
} from "@/models/checkoutLoyalty";
import type { LoyaltyCard } from "@/models/loyalty";
import { clampPoints, rewardThresholdOf } from "@/models/loyalty";

const card = (stamps: number, own?: number): LoyaltyCard => ({
  id: "k1",
  cardCode: "KR-1",
  status: "ASSIGNED",
  currentStampCount: stamps,
  rewardThreshold: own,
  rewardCount: 0,
  qrCodeValue: "",
});

describe("loyalty at the counter", () => {
  it.each([
    [false, true, "off"],
    [false, false, "off"],
    [true, false, "manual"],
    [true, undefined, "manual"],
    [true, true, "automatic"],
  ] as const)("feature %s, automatic setting %s → %s", (feature, auto, mode) => {
    expect(counterLoyaltyMode(feature, auto)).toBe(mode);
  });

  const base = { reference: "CMD-0042", total: 9000, phone: " 034 11 ", giftCardId: null as string | null };
  it.each([
    ["manual, paid, no gift", { mode: "manual", paid: true, card: card(3, 10) }, null, true, null],
    [
      "manual, paid, gift chosen",
      { mode: "manual", paid: true, card: card(10, 10), giftCardId: "k1" },
      "k1",
      true,
      null,
    ],
    [
      "manual, gift chosen for another card",
      { mode: "manual", paid: true, card: card(10, 10), giftCardId: "k9" },
      null,
      true,
      null,
    ],
    ["manual, deferred", { mode: "manual", paid: false, card: card(3, 10) }, null, false, null],
    ["manual, no card", { mode: "manual", paid: true, card: null }, null, false, null],
    ["automatic, paid with a phone", { mode: "automatic", paid: true, card: null }, null, false, "034 11"],
    [
      "automatic, paid without a phone",
      { mode: "automatic", paid: true, card: null, phone: "  " },
      null,
      false,
      null,
    ],
    ["automatic, deferred", { mode: "automatic", paid: false, card: null }, null, false, null],
    ["off", { mode: "off", paid: true, card: card(3, 10) }, null, false, null],
  ] as const)("%s", (_name, input, gift, purchase, phone) => {
    const next = afterSale({ ...base, ...input } as Parameters<typeof afterSale>[0]);
    expect(next.validateGiftOf).toBe(gift);
    expect(next.automaticPhone).toBe(phone);
    if (purchase) {
      expect(next.purchase).toEqual({
        cardId: "k1",
        body: { amount: 9000, note: "Vente caisse CMD-0042", skipWhatsapp: true },
      });
    } else expect(next.purchase).toBeNull();
  });

  it.each([
    ["below its own threshold", card(9, 10), 5, { kind: "points", max: 10 }],
    ["at its own threshold", card(10, 10), 5, { kind: "gift" }],
    ["the organisation's threshold", card(5), 5, { kind: "gift" }],
    ["no threshold anywhere", card(500), undefined, { kind: "points", max: 99 }],
    ["a threshold of 0 counts as none", card(3, 0), 0, { kind: "points", max: 99 }],
  ] as const)("the automatic offer: %s", (_name, c, organisation, offer) => {
    expect(automaticOffer(c, organisation)).toEqual(offer);
  });

  it("clamps the points between 1 and the threshold, reads the code, and refuses an unassigned card", () => {
    expect([clampPoints(0, 10), clampPoints(11, 10), clampPoints(150, null)]).toEqual([1, 10, 99]);
    expect(rewardThresholdOf({ rewardThreshold: -2 }, 8)).toBe(8);
    expect(lookupCode("  kr-ab12 ")).toBe("KR-AB12");
    expect(lookupCode("   ")).toBeNull();
    expect(checkTypedCard({ status: "ASSIGNED" })).toBeNull();
    expect(checkTypedCard({ status: "UNASSIGNED" })?.title).toBe("Carte non attribuée");
  });
});
