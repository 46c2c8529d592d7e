import { describe, expect, it } from "vitest";
import type { PaymentMethod } from "./sale";
import { CASH_NEEDS_SHIFT, collectionRefusal, type ShiftLetGo, shiftLetGoOf } from "./shift";

describe("what a refusal does to the shift this till holds (sh1)", () => {
  it.each<[string, string, string | undefined, ShiftLetGo]>([
    ["a sale on a shift closed elsewhere", "Cette période de travail est fermée", "sh1", "shift"],
    ["a close of a shift closed already", "Cette période de travail est déjà fermée", "sh1", "shift"],
    [
      "a sale whose till's shift is closed",
      "La période de travail de cette caisse est fermée — rouvrez la caisse",
      "sh1",
      "shift",
    ],
    ["a shift of another till", "La période de travail n'appartient pas à cette caisse", "sh1", "shift"],
    ["a shift the back-end does not know", "Période de travail introuvable", "sh1", "shift"],
    ["a device the back-end does not know", "Caisse introuvable", "sh1", "shift-and-device"],
    [
      "another store's order collected here",
      "La période de travail appartient à un autre magasin",
      "sh1",
      "keep",
    ],
    ["an undo of a payment, which names no shift", "Cette période de travail est fermée", undefined, "keep"],
    ["a late refusal for a shift let go since", "Cette période de travail est fermée", "sh0", "keep"],
    ["a refusal about the order itself", "Commande déjà payée", "sh1", "keep"],
    ["a lost answer", "La connexion a été perdue", "sh1", "keep"],
  ])("%s: %s", (_name, refusal, sent, expected) => {
    expect(shiftLetGoOf(refusal, sent, "sh1")).toBe(expected);
  });

  it("lets nothing go when the till holds no shift", () => {
    expect(shiftLetGoOf("Cette période de travail est fermée", "sh1", null)).toBe("keep");
  });
});

describe("what a till may collect", () => {
  const drawer = { shiftId: "sh1", deviceId: "d1" };
  it.each<[PaymentMethod, boolean, string | null]>([
    ["CASH", true, null],
    ["CASH", false, CASH_NEEDS_SHIFT],
    ["MVOLA", false, null],
    ["ORANGE_MONEY", false, null],
    ["CARD", false, null],
  ])("%s with a drawer: %s", (method, open, expected) => {
    expect(collectionRefusal(method, open ? drawer : undefined)).toBe(expected);
  });
});
