import { describe, expect, it } from "vitest";
import {
  categoryUpdateBody,
  emptyItemForm,
  globalPriceHint,
  groupBody,
  groupSummary,
  itemCreateBody,
  itemUpdateBody,
  listedItems,
  optionBody,
  profitLine,
  runStorePlan,
  type StoreDrafts,
  storeSavePlan,
  suggestedPriceText,
} from "./menuEditor";

const stores = [
  { id: "a", name: "Analakely" },
  { id: "b", name: "Ivandry" },
  { id: "c", name: "Ivato" },
];

describe("per-store save plan", () => {
  it.each<[string, StoreDrafts, string[], string[]]>([
    ["empty and global without an override: nothing is sent", {}, [], ["a leave", "b leave", "c leave"]],
    [
      "emptied price with an override: deleted",
      { a: { price: " ", isAvailable: null } },
      ["a"],
      ["a delete", "b leave", "c leave"],
    ],
    [
      "availability switched, no price: upsert with price null",
      { b: { price: "", isAvailable: false } },
      [],
      ["a leave", 'b upsert {"price":null,"isAvailable":false}', "c leave"],
    ],
    [
      "a price and an untouched switch: availability null",
      { a: { price: "12,5", isAvailable: null } },
      ["a"],
      ['a upsert {"price":12.5,"isAvailable":null}', "b leave", "c leave"],
    ],
    [
      "a grouped price reads whole, unchanged rows are written again",
      { a: { price: "1 000", isAvailable: true }, c: { price: "9500", isAvailable: null } },
      ["c"],
      ['a upsert {"price":1000,"isAvailable":true}', "b leave", 'c upsert {"price":9500,"isAvailable":null}'],
    ],
  ])("%s", (_name, drafts, withOverride, expected) => {
    const plan = storeSavePlan(stores, drafts, new Set(withOverride));
    if (!plan.ok) throw new Error(plan.error);
    expect(
      plan.steps.map(
        (s) => `${s.storeId} ${s.action}${s.action === "upsert" ? ` ${JSON.stringify(s.body)}` : ""}`,
      ),
    ).toEqual(expected);
  });

  it.each([
    [
      "abc",
      "Le prix du magasin « Ivandry » n'est pas un nombre : saisissez un nombre, par exemple 12000 ou 2,5.",
    ],
    [
      "1,000,5",
      "Le prix du magasin « Ivandry » n'est pas un nombre : saisissez un nombre, par exemple 12000 ou 2,5.",
    ],
    ["-5", "Le prix du magasin « Ivandry » ne peut pas être négatif."],
  ])("a store price %j refuses the whole save, naming the store", (price, error) => {
    expect(storeSavePlan(stores, { b: { price, isAvailable: null } }, new Set())).toEqual({
      ok: false,
      error,
    });
  });

  it("after a failure part-way, a retry deletes the override the first attempt wrote", async () => {
    const withOverride = new Set<string>();
    const sent: string[] = [];
    const writer = (failOn: string | null) => ({
      upsert: async (id: string) => {
        if (id === failOn) throw new Error("Erreur réseau");
        sent.push(`upsert ${id}`);
      },
      remove: async (id: string) => {
        sent.push(`delete ${id}`);
      },
    });
    const first = storeSavePlan(
      stores,
      { a: { price: "9000", isAvailable: null }, b: { price: "8000", isAvailable: null } },
      withOverride,
    );
    if (!first.ok) throw new Error(first.error);
    await expect(runStorePlan(first.steps, withOverride, writer("b"))).rejects.toThrow("Erreur réseau");
    expect([...withOverride]).toEqual(["a"]);
    // The person clears Analakely's price and tries again.
    const retry = storeSavePlan(stores, { b: { price: "8000", isAvailable: null } }, withOverride);
    if (!retry.ok) throw new Error(retry.error);
    await runStorePlan(retry.steps, withOverride, writer(null));
    expect(sent).toEqual(["upsert a", "delete a", "upsert b"]);
    expect([...withOverride]).toEqual(["b"]);
  });
});

describe("write bodies", () => {
  const form = { ...emptyItemForm("cat1"), name: "Miel", price: "6 500", packagingPrice: "" };

  it("an article create leaves out a blank description and picture; an update sends them emptied", () => {
    expect(itemCreateBody(form)).toEqual({
      ok: true,
      body: { categoryId: "cat1", name: "Miel", price: 6500, packagingPrice: 0, isDeliverable: true },
    });
    const update = itemUpdateBody({ ...form, mediaUrl: "  " }, false);
    expect(update.ok && Object.keys(update.body)).toEqual([
      "categoryId",
      "name",
      "description",
      "price",
      "packagingPrice",
      "isDeliverable",
      "mediaType",
      "isAvailable",
    ]);
    expect(update.ok && update.body.mediaType).toBeNull();
    const withPicture = itemCreateBody({ ...form, mediaUrl: " https://m.test/a.png " });
    expect(withPicture.ok && [withPicture.body.mediaUrl, withPicture.body.mediaType]).toEqual([
      "https://m.test/a.png",
      "IMAGE",
    ]);
  });

  it.each([
    [{ price: "12,5" }, 12.5],
    [{ price: "1\u202f000" }, 1000],
    [{ price: "" }, 0],
  ])("article price %j reads as %d", (change, price) => {
    const built = itemCreateBody({ ...form, ...change });
    expect(built.ok && built.body.price).toBe(price);
  });

  it.each([
    [itemCreateBody({ ...form, price: "douze" }), "Le champ « Prix » n'est pas un nombre"],
    [itemCreateBody({ ...form, price: "-1" }), "Le champ « Prix » ne peut pas être négatif."],
    [
      itemUpdateBody({ ...form, packagingPrice: "x" }, true),
      "Le champ « Prix emballage » n'est pas un nombre",
    ],
    [itemCreateBody({ ...form, price: "20000000000" }), "Le champ « Prix » : 10 000 000 000 Ar au plus."],
    [
      groupBody({ name: "G", required: true, multiSelect: false, maxPerOption: "deux" }),
      "« Qté max par option »",
    ],
    [
      groupBody({ name: "G", required: true, multiSelect: false, maxPerOption: "1.5" }),
      "doit être un nombre entier",
    ],
    [
      optionBody({ name: "O", priceAdjustment: "+ 5 Ar", imageUrl: "", availableForDelivery: true }),
      "« Supplément prix »",
    ],
    [
      categoryUpdateBody({ name: "C", imageUrl: "", sortOrder: "premier", isVisible: true }),
      "« Ordre d'affichage »",
    ],
  ])("a text that gives no number is refused: %#", (built, error) => {
    expect(built.ok).toBe(false);
    expect(!built.ok && built.error.replace(/\u202f/g, " ")).toContain(error);
  });

  it("blank maximum, supplement and picture read as no limit, 0 and null; a category drops a blank picture", () => {
    expect(groupBody({ name: "G", required: false, multiSelect: true, maxPerOption: " " })).toEqual({
      ok: true,
      body: { name: "G", required: false, multiSelect: true, maxPerOption: null },
    });
    expect(
      optionBody({ name: "O", priceAdjustment: "", imageUrl: " ", availableForDelivery: false }),
    ).toEqual({
      ok: true,
      body: { name: "O", priceAdjustment: 0, imageUrl: null, availableForDelivery: false },
    });
    expect(categoryUpdateBody({ name: "C", imageUrl: "  ", sortOrder: "", isVisible: false })).toEqual({
      ok: true,
      body: { name: "C", sortOrder: 0, isVisible: false },
    });
  });
});

describe("lists and figures", () => {
  it("a group summary shows a maximum only when set and not 0", () => {
    const group = { id: "g", name: "S", required: true, multiSelect: false, options: [] };
    expect(groupSummary({ ...group, maxPerOption: 0 })).toBe("0 option(s) · obligatoire · unique");
    expect(groupSummary({ ...group, required: false, multiSelect: true, maxPerOption: 2 })).toBe(
      "0 option(s) · optionnel · multi · max 2x",
    );
  });

  it("a category filter whose category is gone lists nothing", () => {
    const menu = [
      {
        id: "c1",
        name: "Crêpes",
        sortOrder: 1,
        isVisible: true,
        items: [{ id: "i1", name: "A", price: 1, isAvailable: true }],
      },
      { id: "c2", name: "Vide", sortOrder: 2, isVisible: false, items: [] },
    ];
    expect(listedItems(menu, "all").map((l) => `${l.categoryName}/${l.item.name}`)).toEqual(["Crêpes/A"]);
    expect(listedItems(menu, "gone")).toEqual([]);
  });

  it.each([
    ["1000", 670, "Bénéfice actuel : 330 Ar (marge 33 %)", true],
    ["1000", 665, "Bénéfice actuel : 335 Ar (marge 34 %)", true],
    ["4 000", 1700, "Bénéfice actuel : 2 300 Ar (marge 58 %)", true],
    ["1000", 1005, "Bénéfice actuel : -5 Ar (marge -1 %)", false],
    ["", 250, "Bénéfice actuel : -250 Ar", false],
    ["abc", 0, "Bénéfice actuel : 0 Ar", true],
  ])("price %j over a cost of %d: %s", (price, cost, text, positive) => {
    const line = profitLine(price, cost);
    expect(line.text.replace(/\u202f/g, " ").replace("−", "-")).toBe(text);
    expect(line.positive).toBe(positive);
  });

  it("a suggestion of 849.5 applies as 850; the price hint of a non-number is a dash", () => {
    expect(suggestedPriceText(849.5)).toBe("850");
    expect(globalPriceHint("douze")).toBe("—");
    expect(globalPriceHint("12,5")).toBe("12,5");
  });
});
