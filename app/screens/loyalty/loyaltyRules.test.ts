import { describe, expect, it, vi } from "vitest";
import type { CreateAndSendResult, LoyaltyCard } from "@/models/loyalty";
import { ApiError, TIMEOUT_TEXT } from "@/services/api/apiErrors";
import {
  type CreateFlowDeps,
  cardHolderLines,
  EMPTY_FORM,
  firstPurchaseDoneText,
  firstPurchaseLostText,
  maxPurchasePoints,
  type NewCardForm,
  normaliseScan,
  runCreateFlow,
  smsAddress,
  TEXTS,
  welcomeMessage,
} from "./loyaltyRules";

const card = (over: Partial<LoyaltyCard> = {}): LoyaltyCard => ({
  id: "crd_1",
  cardCode: "KR-ABC1234",
  status: "ASSIGNED",
  currentStampCount: 0,
  rewardCount: 0,
  qrCodeValue: "http://127.0.0.1/c/KR-ABC1234",
  ...over,
});

function deps(over: Partial<CreateFlowDeps> & { whatsappSent?: boolean } = {}) {
  const created: CreateAndSendResult = { card: card(), whatsappSent: over.whatsappSent ?? false };
  const d = {
    createAndSendCard: vi.fn(async () => created),
    addPurchase: vi.fn(async () => card({ currentStampCount: 2 })),
    refresh: vi.fn(async () => {}),
    sendWelcome: vi.fn(async () => true),
    ...over,
  };
  return d;
}

const form = (over: Partial<NewCardForm> = {}): NewCardForm => ({
  ...EMPTY_FORM,
  name: " Hanta ",
  phone: "+261341111111 ",
  ...over,
});

describe("creating a card", () => {
  it.each([
    ["sent on WhatsApp", true, null, "Carte créée et envoyée par WhatsApp ✓"],
    ["queued, without a fallback", false, null, "Carte créée. WhatsApp non connecté — envoyez manuellement."],
    ["queued, by text message", false, "sms" as const, null],
  ])("ends on one alert: %s", async (_case, whatsappSent, channel, alert) => {
    const d = deps({ whatsappSent });
    const result = await runCreateFlow(form(), channel, d);
    expect(result).toMatchObject({ kind: "created", alert });
    expect(d.createAndSendCard).toHaveBeenCalledWith(
      { fullName: "Hanta", phoneNumber: "+261341111111" },
      null,
    );
    expect(d.addPurchase).not.toHaveBeenCalled();
    expect(d.refresh).toHaveBeenCalledTimes(1);
    if (channel) expect(d.sendWelcome).toHaveBeenCalledWith("sms", card(), "Hanta", "+261341111111");
    else expect(d.sendWelcome).not.toHaveBeenCalled();
  });

  it("a fallback that cannot open is told", async () => {
    const d = deps({ sendWelcome: vi.fn(async () => false) });
    expect(await runCreateFlow(form(), "share", d)).toMatchObject({
      alert: "Impossible d'ouvrir l'application demandée.",
    });
  });

  it("records the first purchase and returns the card after it", async () => {
    const d = deps({ whatsappSent: true });
    const result = await runCreateFlow(form({ amount: "15 000", points: 3, note: "  Menu  " }), null, d);
    expect(d.addPurchase).toHaveBeenCalledWith("crd_1", {
      amount: 15000,
      points: 3,
      note: "Menu",
      skipWhatsapp: true,
    });
    expect(result).toMatchObject({ kind: "created", card: { currentStampCount: 2 } });
  });

  it("names a failed first purchase in the final alert, whatever the outcome", async () => {
    for (const whatsappSent of [true, false]) {
      const d = deps({
        whatsappSent,
        addPurchase: vi.fn(async () => {
          throw new Error("Montant invalide");
        }),
      });
      const result = await runCreateFlow(form({ amount: "5000" }), null, d);
      if (result.kind !== "created") throw new Error("not created");
      expect(result.alert?.split("\n\n")).toEqual([
        "Carte créée (KR-ABC1234) mais premier achat échoué : Montant invalide",
        whatsappSent
          ? "Carte créée et envoyée par WhatsApp ✓"
          : "Carte créée. WhatsApp non connecté — envoyez manuellement.",
      ]);
      expect(result.card.currentStampCount).toBe(0);
    }
  });

  it("a first purchase whose answer was lost is told as maybe recorded, to be typed again in Achat", async () => {
    const d = deps({
      whatsappSent: true,
      addPurchase: vi.fn(async () =>
        Promise.reject(new ApiError(TIMEOUT_TEXT, { problem: "TIMEOUT_ERROR" })),
      ),
    });
    const result = await runCreateFlow(form({ amount: "5000" }), null, d);
    expect(result).toMatchObject({ kind: "created", card: { currentStampCount: 0 } });
    if (result.kind !== "created") throw new Error("not created");
    expect(result.alert?.split("\n\n")).toEqual([firstPurchaseLostText("KR-ABC1234"), TEXTS.sentByWhatsapp]);
    expect(result.alert).not.toMatch(/échoué/u);
  });

  it("a failed first purchase is still told when the text message opens", async () => {
    const d = deps({ addPurchase: vi.fn(async () => Promise.reject(new Error(""))) });
    const result = await runCreateFlow(form({ amount: "5000" }), "sms", d);
    expect(result).toMatchObject({ alert: "Carte créée (KR-ABC1234) mais premier achat échoué : erreur" });
  });

  it("sends what was typed even when the form is emptied once the card exists", async () => {
    const typed = form({ amount: "1000", note: "Crêpe" });
    const d = deps({
      refresh: vi.fn(async () => {
        Object.assign(typed, EMPTY_FORM);
      }),
    });
    await runCreateFlow(typed, "sms", d);
    expect(d.sendWelcome).toHaveBeenCalledWith("sms", expect.anything(), "Hanta", "+261341111111");
  });

  it.each([
    [
      "a phone of six digits",
      form({ phone: "+261123" }),
      { phoneError: "Numéro invalide (minimum 7 chiffres)" },
    ],
    [
      "an amount that is no number",
      form({ amount: "abc" }),
      { amountError: "Montant invalide (doit être supérieur à 0)" },
    ],
  ])("refuses %s before sending anything", async (_case, typed, refusal) => {
    const d = deps();
    expect(await runCreateFlow(typed, null, d)).toEqual({ kind: "refused", ...refusal });
    expect(d.createAndSendCard).not.toHaveBeenCalled();
  });

  describe("a card read back as made by an earlier press", () => {
    const told = "La carte de +261341111111 est créée : KR-ABC1234.";
    const kept = { amount: 15000, points: 2, note: "Menu", skipWhatsapp: true };
    const lost = new ApiError(TIMEOUT_TEXT, { problem: "TIMEOUT_ERROR" });
    it.each([
      ["its first purchase sent then and recorded", kept, null, [told, firstPurchaseDoneText(15000)]],
      ["its first purchase lost in turn", kept, lost, [told, firstPurchaseLostText("KR-ABC1234")]],
      ["without a first purchase", null, null, [told]],
    ])(
      "%s: the earlier press's purchase goes, not the form's; no welcome",
      async (_case, firstPurchase, failure, alert) => {
        const d = deps({
          createAndSendCard: vi.fn(async () => ({
            card: card(),
            whatsappSent: false,
            readBack: { told, firstPurchase },
          })),
          addPurchase: vi.fn(async () => {
            if (failure) throw failure;
            return card({ currentStampCount: 2 });
          }),
        });
        const result = await runCreateFlow(form({ amount: "9000" }), "sms", d);
        if (result.kind !== "created") throw new Error("not created");
        expect(result.alert?.split("\n\n")).toEqual(alert);
        if (firstPurchase) expect(d.addPurchase).toHaveBeenCalledWith("crd_1", kept);
        else expect(d.addPurchase).not.toHaveBeenCalled();
        expect(d.sendWelcome).not.toHaveBeenCalled();
      },
    );
  });

  it("an amount of 0 records no purchase; a failed creation alerts its text", async () => {
    const d = deps();
    await runCreateFlow(form({ amount: "0" }), null, d);
    expect(d.addPurchase).not.toHaveBeenCalled();
    const failing = deps({
      createAndSendCard: vi.fn(async () => {
        throw new Error("Ce numéro a déjà une carte : KR-DEMO001");
      }),
    });
    expect(await runCreateFlow(form(), null, failing)).toEqual({
      kind: "failed",
      alert: "Ce numéro a déjà une carte : KR-DEMO001",
    });
    expect(failing.refresh).not.toHaveBeenCalled();
  });
});

describe("who a card belongs to", () => {
  const customer = (fullName: string, phoneNumber: string) => ({ id: "c1", fullName, phoneNumber });
  it.each([
    ["a named customer", customer("Hanta", "+261341111111"), { name: "Hanta", phone: "+261341111111" }],
    ["an empty name", customer("", "+261341111111"), { name: "+261341111111", phone: "" }],
    ["a blank name", customer("  ", "+261341111111"), { name: "+261341111111", phone: "" }],
    ["neither name nor phone", customer("", ""), { name: "Non assignée", phone: "" }],
    ["no customer", undefined, { name: "Non assignée", phone: "" }],
  ])("%s", (_case, holder, lines) => {
    expect(cardHolderLines(card({ customer: holder as LoyaltyCard["customer"] }))).toEqual(lines);
  });
});

describe("scanned texts and messages", () => {
  it.each([
    ["KR-ABC1234", "KR-ABC1234"],
    [" kr-abc1234 ", "KR-ABC1234"],
    ["https://site.mg/c/KR-XYZ9876?src=qr", "KR-XYZ9876"],
    ["https://site.mg/C/kr-low#top", "kr-low"],
    ["https://site.mg/cards/KR-AAA/detail", "KR-AAA"],
    ["0341234567", "0341234567"],
  ])("%j reads as %j", (scanned, code) => {
    expect(normaliseScan(scanned)).toBe(code);
  });

  it("an sms address keeps only + and digits of the phone and escapes the body", () => {
    expect(smsAddress("+261 34-11 (11) 111", "Bonjour & à bientôt")).toBe(
      "sms:+261341111111?body=Bonjour%20%26%20%C3%A0%20bient%C3%B4t",
    );
    expect(smsAddress("+261341111111?body=x&", "y")).toBe("sms:+261341111111?body=y");
  });

  it("the welcome message", () => {
    const text = welcomeMessage({ name: "", brand: "Crêperie", qrCodeValue: "u", cardCode: "KR-1", k: 8 });
    expect(text.split("\n")).toEqual([
      "Bonjour ! 🥞",
      "",
      "Bienvenue chez Crêperie ! Voici votre carte de fidélité :",
      "u",
      "Code : KR-1",
      "",
      "🎁 Comment ça marche ?",
      "Chaque achat vous rapporte 1 point. Après 8 points, profitez d'une crêpe offerte !",
      "",
      "Consultez votre solde à tout moment via le lien ci-dessus.",
    ]);
  });

  it.each([
    [7, undefined, 10, 3],
    [10, undefined, 10, 1],
    [12, undefined, 10, 1],
    [0, 8, 10, 8],
  ])("a card at %i stamps (own threshold %s, K %i) allows up to %i points", (count, own, k, max) => {
    expect(maxPurchasePoints({ currentStampCount: count, rewardThreshold: own }, k)).toBe(max);
  });
});
