import { describe, expect, it } from "vitest";
import type { FeatureKey, UserRole } from "@/models/auth";
import { CONFIG_DEFAULTS, type Config } from "@/models/config";
import { accountBody, EMPTY_ACCOUNT } from "./accountRules";
import { configToForm, planConfigSave, refillForm, visibleSections } from "./settingsRules";
import {
  checkHours,
  DEFAULT_BUSINESS_HOURS,
  defaultWeek,
  isClosedDateText,
  planStoreSave,
} from "./storeRules";

const loaded: Config = {
  restaurantName: "Crêperie",
  rewardThreshold: 8,
  whatsappTemplate: "Bonjour {{name}}",
  rewardLabel: "Crêpe offerte",
  qrInstructions: "Scannez",
  brandPrimaryColor: "#112233",
  brandAccentColor: "#445566",
  deliveryFee: 3000,
  loyaltyAutoEnabled: true,
};

describe("sections by role", () => {
  const features = (on: FeatureKey[]) => (key: FeatureKey) => on.includes(key);
  it.each<[string, UserRole | undefined, FeatureKey[], boolean, string[]]>([
    [
      "staff with a store",
      "STAFF",
      ["whatsapp", "billiard"],
      true,
      ["lang", "restaurant", "billard", "printer", "activeStore"],
    ],
    ["staff without a store", "STAFF", [], false, ["lang", "restaurant", "printer", "activeStore"]],
    [
      "admin with WhatsApp",
      "ADMIN",
      ["whatsapp"],
      true,
      [
        "lang",
        "restaurant",
        "billard",
        "whatsapp",
        "printer",
        "ads",
        "accounts",
        "stores",
        "activeStore",
        "metrics",
      ],
    ],
    [
      "admin without WhatsApp nor store",
      "ADMIN",
      [],
      false,
      ["lang", "restaurant", "printer", "ads", "accounts", "stores", "activeStore", "metrics"],
    ],
  ])("%s", (_name, role, on, hasActiveStore, expected) => {
    expect(visibleSections({ role, hasFeature: features(on), hasActiveStore })).toEqual(expected);
  });
});

describe("settings save", () => {
  it("fills the form with the loaded values, absent ones at their default", () => {
    const form = configToForm(loaded);
    expect(form).toMatchObject({ restaurantName: "Crêperie", rewardThreshold: "8", deliveryFee: "3000" });
    expect(form).toMatchObject({ purchaseTemplate: "", whatsappDailyLimit: "20", tableGraceMinutes: "10" });
    expect(form.loyaltyAutoEnabled).toBe(true);
    expect(configToForm(null)).toMatchObject({ rewardThreshold: "10", monthlyReminderEnabled: false });
  });

  it.each<[string, Record<string, unknown>, unknown]>([
    ["nothing changed", {}, { kind: "unchanged" }],
    [
      "a threshold typed with blanks",
      { rewardThreshold: " 1 2 " },
      { kind: "send", body: { rewardThreshold: 12 } },
    ],
    ["a fee with a comma", { deliveryFee: "2 500,5" }, { kind: "send", body: { deliveryFee: 2500.5 } }],
    [
      "a text kept as typed",
      { restaurantName: " Port " },
      { kind: "send", body: { restaurantName: " Port " } },
    ],
    [
      "a default field changed",
      { tableMinimumMinutes: "45" },
      { kind: "send", body: { tableMinimumMinutes: 45 } },
    ],
    ["a switch", { loyaltyAutoEnabled: false }, { kind: "send", body: { loyaltyAutoEnabled: false } }],
    ["the same number written otherwise", { deliveryFee: "3 000" }, { kind: "unchanged" }],
    [
      "an empty fee",
      { deliveryFee: "" },
      { kind: "invalid", message: "Nombre illisible : Frais de livraison (Ar)" },
    ],
    [
      "a word",
      { rewardThreshold: "dix" },
      { kind: "invalid", message: "Nombre illisible : Seuil récompense" },
    ],
    [
      "two commas",
      { whatsappDailyLimit: "1,2,3" },
      { kind: "invalid", message: "Nombre illisible : Plafond messages/jour" },
    ],
  ])("%s", (_name, edits, expected) => {
    expect(planConfigSave({ ...configToForm(loaded), ...edits }, loaded)).toEqual(expected);
  });

  it.each<[string, string, unknown]>([
    ["left empty", "", { kind: "send", body: { whatsappDailyLimit: 20 } }],
    ["blanks only", "  ", { kind: "send", body: { whatsappDailyLimit: 20 } }],
    ["0", "0", { kind: "send", body: { whatsappDailyLimit: 20 } }],
    ["0,0", "0,0", { kind: "send", body: { whatsappDailyLimit: 20 } }],
    ["25 as loaded", "25", { kind: "unchanged" }],
    ["12", " 12 ", { kind: "send", body: { whatsappDailyLimit: 12 } }],
    ["a word", "vingt", { kind: "invalid", message: "Nombre illisible : Plafond messages/jour" }],
  ])("a daily message cap %s over a loaded 25", (_name, typed, expected) => {
    const withCap = { ...loaded, whatsappDailyLimit: 25 };
    expect(planConfigSave({ ...configToForm(withCap), whatsappDailyLimit: typed }, withCap)).toEqual(
      expected,
    );
  });

  it("an unreadable field stops the save even when other fields changed", () => {
    const form = { ...configToForm(loaded), restaurantName: "Autre", tableGraceMinutes: "abc" };
    expect(planConfigSave(form, loaded).kind).toBe("invalid");
  });

  it("compares against the defaults for fields the record lacks", () => {
    const form = { ...configToForm(loaded), whatsappDailyLimit: "20", purchaseTemplate: "Merci" };
    expect(planConfigSave(form, loaded)).toEqual({ kind: "send", body: { purchaseTemplate: "Merci" } });
    expect(CONFIG_DEFAULTS.whatsappDailyLimit).toBe(20);
  });
});

describe("settings form refilled by a newer record", () => {
  const saved = { restaurantName: "Crêperie", deliveryFee: 2000 } as Config;
  it.each([
    [
      "a field left as loaded takes the new value",
      { deliveryFee: "2000" },
      { deliveryFee: 2500 },
      "deliveryFee",
      "2500",
    ],
    [
      "a field typed since keeps what was typed",
      { deliveryFee: "3000" },
      { deliveryFee: 2500 },
      "deliveryFee",
      "3000",
    ],
    [
      "a field typed back to its loaded value follows the record",
      { restaurantName: "Crêperie" },
      { restaurantName: "Le Port" },
      "restaurantName",
      "Le Port",
    ],
    [
      "a typed text beside a changed number stays",
      { restaurantName: "Chez Nous" },
      { deliveryFee: 2500 },
      "restaurantName",
      "Chez Nous",
    ],
  ] as const)("%s", (_what, typed, changes, field, reads) => {
    const form = { ...configToForm(saved), ...typed };
    const next = refillForm(form, saved, { ...saved, ...changes } as Config);
    expect(next[field]).toBe(reads);
  });

  it.each<[string, string, string, string]>([
    ["a field saved as typed takes the record's value", " 12 ", " 12 ", "12"],
    ["a field typed again after its save keeps what was typed", " 12 ", "15", "15"],
  ])("%s", (_what, sentValue, typedValue, reads) => {
    const sent = { ...configToForm(saved), rewardThreshold: sentValue };
    const form = { ...configToForm(saved), rewardThreshold: typedValue };
    const next = refillForm(form, saved, { ...saved, rewardThreshold: 12 } as Config, sent);
    expect(next.rewardThreshold).toBe(reads);
  });
});

describe("store hours and closed dates", () => {
  it("the default week: Sunday closed, every day 08:00 to 22:00, copied afresh", () => {
    expect(DEFAULT_BUSINESS_HOURS.map((r) => r.isOpen)).toEqual([false, true, true, true, true, true, true]);
    expect(new Set(DEFAULT_BUSINESS_HOURS.map((r) => `${r.openTime}-${r.closeTime}`))).toEqual(
      new Set(["08:00-22:00"]),
    );
    const week = defaultWeek();
    week[1].openTime = "09:00";
    expect(DEFAULT_BUSINESS_HOURS[1].openTime).toBe("08:00");
  });

  it.each<[string, { isOpen: boolean; openTime: string; closeTime: string }, string | null]>([
    ["an open day", { isOpen: true, openTime: "07:30", closeTime: "23:59" }, null],
    ["past midnight", { isOpen: true, openTime: "18:00", closeTime: "02:00" }, null],
    [
      "one-digit hour",
      { isOpen: true, openTime: "8:00", closeTime: "22:00" },
      "Lundi : heures au format HH:mm (ex. 08:00)",
    ],
    [
      "hour 24",
      { isOpen: true, openTime: "08:00", closeTime: "24:00" },
      "Lundi : heures au format HH:mm (ex. 08:00)",
    ],
    [
      "empty close",
      { isOpen: true, openTime: "08:00", closeTime: "" },
      "Lundi : heures au format HH:mm (ex. 08:00)",
    ],
    ["closed with hidden bad times", { isOpen: false, openTime: "", closeTime: "9h" }, null],
  ])("%s", (_name, row, message) => {
    const result = checkHours([{ dayOfWeek: 1, ...row }]);
    if (message === null) expect(result.ok).toBe(true);
    else expect(result).toEqual({ ok: false, message });
  });

  it("a closed day keeps its own times when they read, else the default ones", () => {
    const result = checkHours([
      { dayOfWeek: 0, isOpen: false, openTime: "10:00", closeTime: "x" },
      { dayOfWeek: 2, isOpen: true, openTime: "09:00", closeTime: "17:00" },
    ]);
    expect(result).toEqual({
      ok: true,
      hours: [
        { dayOfWeek: 0, isOpen: false, openTime: "10:00", closeTime: "22:00" },
        { dayOfWeek: 2, isOpen: true, openTime: "09:00", closeTime: "17:00" },
      ],
    });
  });

  it.each([
    ["2025-12-25", true],
    ["2025-13-40", true],
    ["2025-1-05", false],
    [" 2025-12-25", false],
    ["2025/12/25", false],
    ["", false],
  ])("closed date %j reads as a date: %s", (text, expected) => {
    expect(isClosedDateText(text)).toBe(expected);
  });
});

describe("store save plan", () => {
  const week = defaultWeek();
  const sent = checkHours(week);
  const hours = sent.ok ? sent.hours : [];
  it.each<[string, Parameters<typeof planStoreSave>[0], unknown]>([
    [
      "a new store",
      { storeId: null, detail: "new", name: "Ivato", hours: week },
      { kind: "save", store: "create", hours },
    ],
    [
      "an existing store whose detail loaded",
      { storeId: "s1", detail: "loaded", name: " Port ", hours: week },
      { kind: "save", store: "update", hours },
    ],
    [
      "a retry after the hours of a new store failed (the editor now holds its id)",
      { storeId: "s9", detail: "new", name: "Ivato", hours: week },
      { kind: "save", store: "update", hours },
    ],
    [
      "an existing store whose detail failed: texts only",
      { storeId: "s1", detail: "failed", name: "Port", hours: week },
      { kind: "save", store: "update", hours: null },
    ],
    [
      "while the detail loads",
      { storeId: "s1", detail: "loading", name: "Port", hours: week },
      { kind: "refused", title: "Patientez", message: "Les horaires du magasin se chargent encore." },
    ],
    [
      "a name of blanks",
      { storeId: null, detail: "new", name: "   ", hours: week },
      { kind: "refused", title: "Validation", message: "Le nom est requis" },
    ],
    [
      "an unreadable open time",
      {
        storeId: null,
        detail: "new",
        name: "Ivato",
        hours: [{ dayOfWeek: 3, isOpen: true, openTime: "8h", closeTime: "20:00" }],
      },
      { kind: "refused", title: "Validation", message: "Mercredi : heures au format HH:mm (ex. 08:00)" },
    ],
  ])("%s", (_name, input, expected) => {
    expect(planStoreSave(input)).toEqual(expected);
  });
});

describe("new account body", () => {
  it.each<[string, Partial<typeof EMPTY_ACCOUNT>, unknown]>([
    [
      "blanks around the PIN are trimmed, name and e-mail go as typed",
      { fullName: " Léa ", email: " lea@x.test", password: "Secret#2026", pinCode: " 5678 " },
      {
        ok: true,
        body: {
          fullName: " Léa ",
          email: " lea@x.test",
          password: "Secret#2026",
          pinCode: "5678",
          role: "STAFF",
        },
      },
    ],
    [
      "a PIN of blanks is left out",
      { fullName: "Léa", email: "lea@x.test", password: "Secret#2026", pinCode: "  ", role: "ADMIN" },
      { ok: true, body: { fullName: "Léa", email: "lea@x.test", password: "Secret#2026", role: "ADMIN" } },
    ],
    [
      "a password of blanks is refused",
      { fullName: "Léa", email: "lea@x.test", password: "   " },
      { ok: false, message: "Nom, email et mot de passe sont requis" },
    ],
  ])("%s", (_name, form, expected) => {
    expect(accountBody({ ...EMPTY_ACCOUNT, ...form })).toEqual(expected);
  });
});
