import { describe, expect, it } from "vitest";
import {
  ALL_CHIP,
  addToCart,
  articleCount,
  articleCountText,
  type CartLine,
  type CartOption,
  cartAfterSending,
  cartTotal,
  confirmPicker,
  displayedGroups,
  displayedOptions,
  gridGeometry,
  hasUndeliverableOption,
  lineKeyOf,
  type PickerSelection,
  pickerPrice,
  quantityPerItem,
  removeOneFromCart,
  shownCategories,
  shownItems,
  tileImageUrl,
  toggleOption,
} from "./cart";
import type { Category, MenuItem, ModifierGroup, ModifierOption } from "./catalogue";

const option = (id: string, name: string, priceAdjustment: number, more: Partial<ModifierOption> = {}) =>
  ({
    id,
    name,
    priceAdjustment,
    imageUrl: null,
    availableForDelivery: true,
    isAvailable: true,
    sortOrder: 0,
    ...more,
  }) as ModifierOption;
const group = (
  id: string,
  name: string,
  required: boolean,
  multiSelect: boolean,
  options: ModifierOption[],
) => ({ id, name, required, multiSelect, maxPerOption: null, options }) as ModifierGroup;
const item = (id: string, name: string, price: number, more: Partial<MenuItem> = {}) =>
  ({ id, name, price, packagingPrice: 0, isAvailable: true, ...more }) as MenuItem;
const cat = (id: string, sortOrder: number, items: MenuItem[], isVisible = true) =>
  ({ id, name: id, sortOrder, isVisible, items }) as Category;
const chosen = (id: string, priceAdjustment = 0, groupId = "g"): CartOption => ({
  id,
  name: id,
  priceAdjustment,
  groupId,
});

describe("cart lines", () => {
  const crepe = item("i1", "Crêpe", 3000, { packagingPrice: 300 });

  it.each([
    {
      name: "the same item without options three times makes one line of 3",
      adds: [[], [], []] as CartOption[][],
      lines: [["i1", 3]],
    },
    {
      name: "{A, B} then {B, A} merge; {A} is a line of its own",
      adds: [[chosen("A"), chosen("B")], [chosen("B"), chosen("A")], [chosen("A")]],
      lines: [
        ["i1|A,B", 2],
        ["i1|A", 1],
      ],
    },
    {
      name: "ids are sorted as strings, not as numbers",
      adds: [
        [chosen("10"), chosen("9")],
        [chosen("9"), chosen("10")],
      ],
      lines: [["i1|10,9", 2]],
    },
    {
      name: "no option and some option are different lines",
      adds: [[], [chosen("A")], []],
      lines: [
        ["i1", 2],
        ["i1|A", 1],
      ],
    },
  ])("$name", ({ adds, lines }) => {
    let cart: CartLine[] = [];
    for (const options of adds) cart = addToCart(cart, crepe, options);
    expect(cart.map((line) => [line.lineKey, line.quantity])).toEqual(lines);
  });

  it("fixes the unit price with the options when the line is made, and keeps it on a merge", () => {
    let cart = addToCart([], crepe, [chosen("A", 500), chosen("B", 1000)]);
    cart = addToCart(cart, { ...crepe, price: 9999 }, [chosen("B", 1000), chosen("A", 500)]);
    expect(cart).toEqual([
      {
        lineKey: "i1|A,B",
        menuItemId: "i1",
        name: "Crêpe",
        price: 4500,
        packagingPrice: 300,
        quantity: 2,
        options: [chosen("A", 500), chosen("B", 1000)],
      },
    ]);
    expect(cartTotal(cart)).toBe(9000);
    expect(articleCount(cart)).toBe(2);
  });

  it("'−' drops one unit, removes a line at 1, and the badges count every line of an item", () => {
    let cart = addToCart(addToCart([], crepe), crepe, [chosen("A")]);
    cart = addToCart(cart, crepe);
    cart = addToCart(cart, item("i2", "Coca", 3000));
    expect(quantityPerItem(cart)).toEqual(
      new Map([
        ["i1", 3],
        ["i2", 1],
      ]),
    );
    cart = removeOneFromCart(cart, "i1");
    expect(cart.map((l) => [l.lineKey, l.quantity])).toEqual([
      ["i1", 1],
      ["i1|A", 1],
      ["i2", 1],
    ]);
    cart = removeOneFromCart(removeOneFromCart(removeOneFromCart(cart, "i1"), "i1|A"), "i2");
    expect(cart).toEqual([]);
    expect(lineKeyOf("x", [])).toBe("x");
    expect([articleCountText(1), articleCountText(2)]).toEqual(["1 article", "2 articles"]);
  });

  it("after an append keeps only what was tapped while it was sent", () => {
    const sent = addToCart(addToCart([], crepe), item("i2", "Coca", 3000));
    // Tapped meanwhile: one more crêpe, a crêpe with an option and a third article.
    let now = addToCart(addToCart(sent, crepe), crepe, [chosen("A")]);
    now = addToCart(now, item("i3", "Thé", 2000));
    expect(cartAfterSending(now, sent).map((l) => [l.lineKey, l.quantity])).toEqual([
      ["i1", 1],
      ["i1|A", 1],
      ["i3", 1],
    ]);
    // Lowered or emptied meanwhile: nothing comes back.
    expect(cartAfterSending(removeOneFromCart(sent, "i1"), sent)).toEqual([]);
    expect(cartAfterSending([], sent)).toEqual([]);
  });
});

describe("menu grid", () => {
  const menu = [
    cat("drinks", 30, [item("coca", "Coca 33 cl", 3000), item("jus", "Jus de crêpe", 5000)]),
    cat("sweet", 20, [
      item("sucre", "Crêpe sucre", 5000),
      item("caramel", "Crêpe caramel", 8000, { isAvailable: false }),
    ]),
    cat("hidden", 10, [item("noel", "Crêpe de Noël", 15000)], false),
    cat("sold-out", 5, [item("glace", "Crêpe glacée", 6000, { isAvailable: false })]),
    cat("savoury", 20, [item("complete", "Complète", 12000)]),
  ];

  it("shows visible categories with an available item, by sort order, equal orders as received", () => {
    expect(shownCategories(menu).map((c) => c.id)).toEqual(["sweet", "savoury", "drinks"]);
  });

  it("a chip shows its category; a search runs over every shown category whatever the chip", () => {
    expect(shownItems(menu, ALL_CHIP, "").map((i) => i.id)).toEqual(["sucre", "complete", "coca", "jus"]);
    expect(shownItems(menu, "drinks", "").map((i) => i.id)).toEqual(["coca", "jus"]);
    expect(shownItems(menu, "drinks", "  CRÊPE ").map((i) => i.id)).toEqual(["sucre", "jus"]);
    // Hidden, sold-out and unavailable items are never found.
    expect(shownItems(menu, ALL_CHIP, "glac")).toEqual([]);
    expect(shownItems(menu, ALL_CHIP, "noël")).toEqual([]);
    expect(shownItems(menu, ALL_CHIP, "caramel")).toEqual([]);
    expect(shownItems([], ALL_CHIP, "")).toEqual([]);
  });

  it.each([
    [800, 7, 732 / 7],
    [300, 3, 88],
    [1280, 11, (1260 - 80) / 11],
  ])("a screen %i wide shows %i columns of tiles %f wide", (width, columns, tileWidth) => {
    const geometry = gridGeometry(width);
    expect(geometry.columns).toBe(columns);
    expect(geometry.tileWidth).toBeCloseTo(tileWidth, 6);
  });

  it("badges an item with an option that cannot be delivered, and draws no picture for a video", () => {
    const deliverable = item("a", "A", 1, {
      modifiers: [{ sortOrder: 0, modifierGroup: group("g", "G", false, true, [option("o", "O", 0)]) }],
    });
    const notDelivered = item("b", "B", 1, {
      modifiers: [
        {
          sortOrder: 0,
          modifierGroup: group("g", "G", false, true, [option("o", "O", 0, { availableForDelivery: false })]),
        },
      ],
    });
    expect([
      hasUndeliverableOption(deliverable),
      hasUndeliverableOption(notDelivered),
      hasUndeliverableOption(item("c", "C", 1)),
    ]).toEqual([false, true, false]);
    expect(tileImageUrl({ mediaUrl: "https://x/a.jpg", mediaType: "IMAGE" })).toBe("https://x/a.jpg");
    expect(tileImageUrl({ mediaUrl: "https://x/a.jpg" })).toBe("https://x/a.jpg");
    expect(tileImageUrl({ mediaUrl: "https://x/a.mp4", mediaType: "VIDEO" })).toBeNull();
  });
});

describe("option picker", () => {
  // Listed order (as the item gives its assignments) differs from the drawn order (sortOrder), and
  // the options of "Sauce" are received in an order that differs from their sortOrder.
  const sauce = group("sauce", "Sauce", false, true, [
    option("s-b", "Béchamel", 500, { sortOrder: 2 }),
    option("s-a", "Ail", 300, { sortOrder: 1 }),
    option("s-x", "Épuisée", 0, { sortOrder: 0, isAvailable: false }),
  ]);
  const pate = group("pate", "Pâte", true, false, [
    option("p-f", "Froment", 0, { sortOrder: 0 }),
    option("p-s", "Sarrasin", 500, { sortOrder: 1 }),
  ]);
  const taille = group("taille", "Taille", true, false, [option("t-g", "Grand", 2000)]);
  const galette = item("gal", "Galette", 8000, {
    modifiers: [
      { sortOrder: 5, modifierGroup: sauce },
      { sortOrder: 1, modifierGroup: pate },
      { sortOrder: 3, modifierGroup: taille },
    ],
  });

  it("draws groups by assignment order and only available options by their sort order", () => {
    expect(displayedGroups(galette).map((a) => a.modifierGroup.id)).toEqual(["pate", "taille", "sauce"]);
    expect(displayedOptions(sauce).map((o) => o.id)).toEqual(["s-a", "s-b"]);
  });

  it("single choice replaces, multiple choice adds, a second tap unselects", () => {
    let selection: PickerSelection = {};
    selection = toggleOption(selection, pate, "p-f");
    selection = toggleOption(selection, pate, "p-s");
    expect(selection.pate).toEqual(["p-s"]);
    selection = toggleOption(selection, pate, "p-s");
    expect(selection.pate).toEqual([]);
    selection = toggleOption(toggleOption(selection, sauce, "s-b"), sauce, "s-a");
    expect(selection.sauce).toEqual(["s-b", "s-a"]);
    expect(pickerPrice(galette, selection)).toBe(8800);
  });

  it("refuses at the first required group in listed order, not drawn order", () => {
    expect(confirmPicker(galette, {})).toEqual({ ok: false, missingGroup: "Pâte" });
    expect(confirmPicker(galette, { pate: ["p-s"] })).toEqual({ ok: false, missingGroup: "Taille" });
    const listedFirst = item("x", "X", 1, {
      modifiers: [
        { sortOrder: 9, modifierGroup: taille },
        { sortOrder: 1, modifierGroup: pate },
      ],
    });
    expect(confirmPicker(listedFirst, {})).toEqual({ ok: false, missingGroup: "Taille" });
  });

  it("collects options group by group in listed order, each group in its received option order", () => {
    const result = confirmPicker(galette, { taille: ["t-g"], sauce: ["s-a", "s-b"], pate: ["p-s"] });
    expect(result).toEqual({
      ok: true,
      options: [
        { id: "s-b", name: "Béchamel", priceAdjustment: 500, groupId: "sauce" },
        { id: "s-a", name: "Ail", priceAdjustment: 300, groupId: "sauce" },
        { id: "p-s", name: "Sarrasin", priceAdjustment: 500, groupId: "pate" },
        { id: "t-g", name: "Grand", priceAdjustment: 2000, groupId: "taille" },
      ],
    });
  });

  it("a required group without any available option can never be satisfied", () => {
    const empty = group("e", "Épuisé", true, false, [option("z", "Z", 0, { isAvailable: false })]);
    const stuck = item("s", "S", 1, { modifiers: [{ sortOrder: 0, modifierGroup: empty }] });
    expect(displayedOptions(empty)).toEqual([]);
    expect(confirmPicker(stuck, {})).toEqual({ ok: false, missingGroup: "Épuisé" });
  });
});
