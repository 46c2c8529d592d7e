import { act, cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LOST_UNSURE_TEXT } from "@/hooks/useAction";
import type { Category, ModifierGroup } from "@/models/catalogue";
import { api } from "@/services/api/api";
import { offline, ok, type Reply, refused, routeApi } from "@/test/apiRoutes";
import { renderInSession } from "@/test/SessionForTests";
import { TestSafeArea } from "@/test/TestSafeArea";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { MenuScreen } from "./MenuScreen";

const MENU: Category[] = [
  {
    id: "c1",
    name: "Crêpes",
    sortOrder: 10,
    isVisible: true,
    items: [{ id: "i/1", name: "Sucre", price: 5000, packagingPrice: 300, isAvailable: true }],
  },
  { id: "c2", name: "Boissons", sortOrder: 20, isVisible: true, items: [] },
];
const GROUPS: ModifierGroup[] = [
  {
    id: "g1",
    name: "Suppléments",
    required: false,
    multiSelect: true,
    maxPerOption: 2,
    options: [],
    items: [],
  },
  {
    id: "g2",
    name: "Sauces",
    required: false,
    multiSelect: false,
    maxPerOption: null,
    options: [],
    items: [],
  },
];
const STORES = [
  { id: "s1", name: "Analakely", isActive: true },
  { id: "s2", name: "Ivandry", isActive: true },
];

const state = vi.hoisted(() => ({ stock: false }));
vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({
    currentUser: { id: "u1", role: "ADMIN" },
    hasFeature: (feature: string) => feature === "stock" && state.stock,
  }),
}));
vi.mock("@/context/PosContext", () => ({
  usePos: () => ({
    activeStore: STORES[0],
    accessibleStores: STORES,
    loadAccessibleStores: async () => STORES,
  }),
}));

let requests: { method: string; path: string; arg: unknown }[];
let replies: Record<string, Reply | Reply[]>;
beforeEach(() => {
  state.stock = false;
  replies = {};
  requests = routeApi((method, path) => {
    const key = `${method} ${path}`;
    const reply = replies[key];
    if (Array.isArray(reply)) return reply.shift() ?? ok(null);
    if (reply) return reply;
    if (method === "get" && path === "/menu") return result(MENU);
    if (method === "get" && path === "/modifiers") return result(GROUPS);
    if (method === "get" && path === "/config") return result({ defaultStoreId: "s1" });
    if (path.endsWith("/overrides")) return ok([]);
    if (path.includes("/cost")) return ok({ hasRecipe: false });
    return { ok: true, status: 200, data: { result: {} }, problem: null };
  }).requests;
});
afterEach(() => {
  if (getCurrent()) act(() => dismissAlert());
  vi.restoreAllMocks();
});

/** Shows the editor once its menu and its option groups have come. */
async function show() {
  const shown = renderInSession(
    <TestSafeArea>
      <MenuScreen />
    </TestSafeArea>,
  );
  await screen.findByTestId("item-card-Sucre");
  await screen.findByTestId("group-card-Sauces");
  return shown;
}
/** The answer of a catalogue read (its body's `result`). */
const result = (data: unknown): Reply => ({ ok: true, status: 200, data: { result: data }, problem: null });
/** How many times the menu was read (once at the start, again after each write). */
const menuReads = () => requests.filter((r) => r.method === "get" && r.path === "/menu").length;
const writes = () => requests.filter((r) => r.method !== "get").map((r) => `${r.method} ${r.path}`);
const type = (testId: string, value: string) =>
  fireEvent.change(screen.getByTestId(testId), { target: { value } });

/** Holds the next request of this method until the test answers it. */
function holdNext(method: "post" | "patch" | "delete") {
  let answer: ((reply: Reply) => void) | null = null;
  vi.mocked(api[method]).mockImplementationOnce(((path: string, arg: unknown) => {
    requests.push({ method, path, arg });
    return new Promise((resolve) => {
      answer = resolve;
    });
  }) as never);
  // A write goes out a moment after its press: the answer waits until it has.
  return async (reply: Reply) => {
    await waitFor(() => expect(answer).not.toBeNull());
    await act(async () => answer?.(reply));
  };
}

async function openSheet() {
  await show();
  fireEvent.click(within(screen.getByTestId("item-card-Sucre")).getByText("Modifier"));
  await screen.findByTestId("store-row-Ivandry");
}

describe("menu editor", () => {
  it('a double press on "Créer l\'article" creates one article', async () => {
    await show();
    fireEvent.click(screen.getByTestId("new-item-fold"));
    type("new-item-name", "Miel");
    type("new-item-price", "6 000");
    const create = screen.getByTestId("new-item-create");
    fireEvent.click(create);
    fireEvent.click(create);
    await waitFor(() => expect(getCurrent()?.message).toBe("Article créé."));
    fireEvent.click(create);
    expect(requests.filter((r) => r.method === "post")).toEqual([
      {
        method: "post",
        path: "/menu/items",
        arg: { categoryId: "", name: "Miel", price: 6000, packagingPrice: 0, isDeliverable: true },
      },
    ]);
  });

  it("switching tabs keeps each tab's forms and the category filter", async () => {
    await show();
    fireEvent.click(screen.getByTestId("new-item-fold"));
    type("new-item-name", "Miel");
    const boissons = () => screen.getByRole("radio", { name: "Boissons" });
    fireEvent.click(boissons());
    expect(screen.queryByTestId("item-card-Sucre")).toBeNull();
    fireEvent.click(screen.getByTestId("menu-tab-modifiers"));
    type("group-name", "Sauces");
    fireEvent.click(screen.getByTestId("menu-tab-categories"));
    type("category-name", "Desserts");
    fireEvent.click(screen.getByTestId("menu-tab-articles"));
    expect((screen.getByTestId("new-item-name") as HTMLInputElement).value).toBe("Miel");
    expect(boissons().getAttribute("aria-checked")).toBe("true");
    expect(screen.queryByTestId("item-card-Sucre")).toBeNull();
    expect(screen.getByText("Aucun article pour le moment.")).toBeTruthy();
    fireEvent.click(screen.getByTestId("menu-tab-modifiers"));
    expect((screen.getByTestId("group-name") as HTMLInputElement).value).toBe("Sauces");
    fireEvent.click(screen.getByTestId("menu-tab-categories"));
    expect((screen.getByTestId("category-name") as HTMLInputElement).value).toBe("Desserts");
    expect(screen.getByTestId("menu-tab-categories").getAttribute("aria-selected")).toBe("true");
    expect(writes()).toEqual([]);
  });

  it("each card's Modifier names its record, and the new article's fold tells whether it is open", async () => {
    await show();
    const fold = screen.getByRole("button", { name: "Ajouter un article" });
    expect(fold.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(fold);
    expect(fold.getAttribute("aria-expanded")).toBe("true");
    expect(screen.getByRole("button", { name: "Modifier Sucre" })).toBeTruthy();
    fireEvent.click(screen.getByTestId("menu-tab-categories"));
    expect(screen.getByRole("button", { name: "Modifier Crêpes" })).toBeTruthy();
  });

  it("a price that gives no number is refused before anything is sent", async () => {
    await show();
    fireEvent.click(screen.getByTestId("new-item-fold"));
    type("new-item-price", "6000 Ar");
    fireEvent.click(screen.getByTestId("new-item-create"));
    await waitFor(() => expect(getCurrent()?.message).toContain("« Prix »"));
    expect(writes()).toEqual([]);
  });

  it('deleting an article asks first and sends nothing on "Annuler"', async () => {
    await openSheet();
    fireEvent.click(screen.getByTestId("sheet-delete"));
    const confirm = getCurrent();
    expect(confirm?.title).toBe("Supprimer l'article");
    act(() => dismissAlert(confirm?.buttons[0]));
    expect(writes()).toEqual([]);
    fireEvent.click(screen.getByTestId("sheet-delete"));
    act(() => dismissAlert(getCurrent()?.buttons[1]));
    await waitFor(() => expect(writes()).toEqual(["delete /menu/items/i%2F1"]));
  });

  it("a retry after a failed store write deletes the override the first attempt wrote", async () => {
    replies["patch /stores/s2/menu/i%2F1"] = [offline, ok({})];
    await openSheet();
    fireEvent.change(screen.getByLabelText("Prix Analakely"), { target: { value: "5500" } });
    fireEvent.change(screen.getByLabelText("Prix Ivandry"), { target: { value: "4 500" } });
    fireEvent.click(screen.getByTestId("sheet-save"));
    // A connection cut may have let the write through: it is told as a lost answer of its write.
    await waitFor(() =>
      expect(getCurrent()?.message).toBe(`Enregistrement de l'article Sucre : ${LOST_UNSURE_TEXT}`),
    );
    act(() => dismissAlert());
    fireEvent.change(screen.getByLabelText("Prix Analakely"), { target: { value: "" } });
    fireEvent.click(screen.getByTestId("sheet-save"));
    await waitFor(() => expect(getCurrent()?.message).toBe("Article mis à jour."));
    expect(writes()).toEqual([
      "patch /menu/items/i%2F1",
      "patch /stores/s1/menu/i%2F1",
      "patch /stores/s2/menu/i%2F1",
      "patch /menu/items/i%2F1",
      "delete /stores/s1/menu/i%2F1",
      "patch /stores/s2/menu/i%2F1",
    ]);
    expect(requests.filter((r) => r.method !== "get").at(-1)?.arg).toEqual({
      price: 4500,
      isAvailable: null,
    });
    expect(screen.queryByTestId("item-sheet")).toBeNull();
  });

  it("a late save of a closed sheet never closes the sheet opened after it", async () => {
    let release = () => {};
    vi.mocked(api.patch).mockImplementationOnce(((path: string, arg: unknown) => {
      requests.push({ method: "patch", path, arg });
      return new Promise((resolve) => {
        release = () => resolve(ok({}));
      });
    }) as never);
    await openSheet();
    fireEvent.click(screen.getByTestId("sheet-save"));
    fireEvent.click(within(screen.getByTestId("item-sheet")).getByLabelText("Fermer"));
    fireEvent.click(within(screen.getByTestId("item-card-Sucre")).getByText("Modifier"));
    await screen.findByTestId("store-row-Ivandry");
    await act(async () => release());
    await waitFor(() => expect(menuReads()).toBeGreaterThan(1));
    expect(screen.getByTestId("item-sheet")).toBeTruthy();
    // The success shown over the sheet opened since names the article it was for.
    expect(getCurrent()?.message).toBe("Article « Sucre » mis à jour.");
  });

  const card = (id: string) => screen.getByTestId(id);
  /** Opens, on its tab, the box of the first or the second card, and gives that card. */
  const opener = (tab: string, cards: [string, string], button: string) => (second: boolean) => {
    fireEvent.click(screen.getByTestId(tab));
    const id = cards[Number(second)];
    fireEvent.click(within(card(id)).getByText(button));
    return card(id);
  };
  const GROUPS_SHOWN: [string, string] = ["group-card-Suppléments", "group-card-Sauces"];
  const BOXES: {
    name: string;
    open: (second: boolean) => HTMLElement;
    field: string;
    save: string;
    method: "post" | "patch";
    success: string;
  }[] = [
    {
      name: "a group's editing",
      open: opener("menu-tab-modifiers", GROUPS_SHOWN, "Modifier"),
      field: "group-name",
      save: "group-save",
      method: "patch",
      success: "Groupe mis à jour.",
    },
    {
      name: "a group's option adder",
      open: opener("menu-tab-modifiers", GROUPS_SHOWN, "+ Ajouter une option"),
      field: "option-name",
      save: "option-add",
      method: "post",
      success: "Option ajoutée.",
    },
    {
      name: "a category's editing",
      open: opener("menu-tab-categories", ["category-card-Crêpes", "category-card-Boissons"], "Modifier"),
      field: "category-name",
      save: "category-save",
      method: "patch",
      success: "Catégorie mise à jour.",
    },
  ];

  it.each(BOXES)("a late answer of $name never closes the box opened since", async (box) => {
    await show();
    const answer = holdNext(box.method);
    const first = box.open(false);
    fireEvent.change(within(first).getByTestId(box.field), { target: { value: "Premier" } });
    fireEvent.click(within(first).getByTestId(box.save));
    fireEvent.click(within(first).getByText("Annuler"));
    const second = box.open(true);
    fireEvent.change(within(second).getByTestId(box.field), { target: { value: "Second" } });

    await answer(ok({}));
    await waitFor(() => expect(menuReads()).toBeGreaterThan(1));
    expect((within(second).getByTestId(box.field) as HTMLInputElement).value).toBe("Second");
    expect(getCurrent()).toBeNull();
  });

  it.each(
    BOXES.map((box, i) => ({
      ...box,
      success: ["Groupe mis à jour.", "Option ajoutée.", "Catégorie mise à jour."][i],
    })),
  )("an answer of $name while it is shown closes it and says so", async (box) => {
    await show();
    const answer = holdNext(box.method);
    const first = box.open(false);
    fireEvent.click(within(first).getByTestId(box.save));
    await answer(ok({}));
    await waitFor(() => expect(getCurrent()?.message).toBe(box.success));
    expect(within(first).queryByTestId(box.field)).toBeNull();
  });

  it("a group save refused after its editing was closed is told, naming the group", async () => {
    await show();
    const answer = holdNext("patch");
    const group = BOXES[0].open(false);
    fireEvent.click(within(group).getByTestId("group-save"));
    fireEvent.click(within(group).getByText("Annuler"));
    await answer(refused("Nom déjà pris"));
    expect(getCurrent()?.message).toBe("Enregistrement du groupe Suppléments refusé : Nom déjà pris");
  });

  it('a late "Créer l\'article" keeps what was typed since and the form open', async () => {
    await show();
    const answer = holdNext("post");
    fireEvent.click(screen.getByTestId("new-item-fold"));
    type("new-item-name", "Miel");
    fireEvent.click(screen.getByTestId("new-item-create"));
    type("new-item-name", "Citron");
    await answer(ok({ id: "i2" }));
    await waitFor(() => expect(getCurrent()?.message).toBe("Article créé."));
    expect((screen.getByTestId("new-item-name") as HTMLInputElement).value).toBe("Citron");
  });

  it("a store price that is not a number names the store and sends nothing", async () => {
    await openSheet();
    fireEvent.change(screen.getByLabelText("Prix Ivandry"), { target: { value: "abc" } });
    fireEvent.click(screen.getByTestId("sheet-save"));
    await waitFor(() => expect(getCurrent()?.message).toContain("« Ivandry »"));
    expect(writes()).toEqual([]);
  });

  it('"Global" brings a store back to the global availability; an existing override is then deleted', async () => {
    replies["get /stores/menu-items/i%2F1/overrides"] = ok([
      { storeId: "s2", price: null, isAvailable: false },
    ]);
    await openSheet();
    const row = screen.getByTestId("store-row-Ivandry");
    expect(within(row).getByText("Indispo")).toBeTruthy();
    fireEvent.click(within(row).getByLabelText("Global Ivandry"));
    expect(within(row).getAllByText("Global")).toHaveLength(2);
    fireEvent.click(screen.getByTestId("sheet-save"));
    await waitFor(() => expect(getCurrent()?.message).toBe("Article mis à jour."));
    expect(writes()).toEqual(["patch /menu/items/i%2F1", "delete /stores/s2/menu/i%2F1"]);
  });

  it("a failed overrides load says so in one line and the save leaves the stores alone", async () => {
    replies["get /stores/menu-items/i%2F1/overrides"] = refused("Erreur interne du serveur", 500);
    await show();
    fireEvent.click(within(screen.getByTestId("item-card-Sucre")).getByText("Modifier"));
    await screen.findByTestId("store-overrides-failed");
    expect(screen.queryByTestId("store-row-Analakely")).toBeNull();
    fireEvent.click(screen.getByTestId("sheet-save"));
    await waitFor(() => expect(getCurrent()?.message).toBe("Article mis à jour."));
    expect(writes()).toEqual(["patch /menu/items/i%2F1"]);
  });

  it("the cost panel shows cost and margin, and the suggestion fills the price", async () => {
    replies["get /stock/menu-items/i%2F1/cost"] = ok({
      hasRecipe: true,
      complete: false,
      missingIngredients: ["Farine de sarrasin"],
      costPrice: 740,
      suggestedPrice: 2466.6,
      targetFoodCostRatio: 0.3,
    });
    await openSheet();
    const panel = await screen.findByTestId("cost-price");
    expect(panel.textContent?.replace(/\u202f/g, " ")).toBe("Prix de revient : 740 Ar");
    expect(screen.getByText(/Coût inconnu pour : Farine de sarrasin/)).toBeTruthy();
    expect(requests.find((r) => r.path.includes("/cost"))?.arg).toEqual({ storeId: "s1" });
    fireEvent.click(screen.getByText("Appliquer"));
    expect((screen.getByTestId("sheet-price") as HTMLInputElement).value).toBe("2467");
    expect(screen.getByText(/Bénéfice actuel/).textContent?.replace(/\u202f/g, " ")).toBe(
      "Bénéfice actuel : 1 727 Ar (marge 70 %)",
    );
  });

  it("a recipe line added in the article sheet reloads the cost; without the stock feature no recipe", async () => {
    const costs = () => requests.filter((r) => r.path === "/stock/menu-items/i%2F1/cost").length;
    const stockLoads = () => requests.filter((r) => /^\/stock\/(ingredients|units)$/.test(r.path)).length;
    await openSheet();
    await waitFor(() => expect(costs()).toBe(1));
    expect(screen.queryByText("Recette (ingrédients)")).toBeNull();
    expect(stockLoads()).toBe(0);
    cleanup();

    state.stock = true;
    replies["get /stock/ingredients"] = ok([{ id: "f", name: "Farine", unitFamily: "MASS" }]);
    replies["get /stock/units"] = ok({ MASS: [{ unit: "g", label: "g" }] });
    replies["get /stock/menu-items/i%2F1/ingredients"] = [
      ok([]),
      ok([{ ingredientId: "f", ingredient: { name: "Farine" }, quantity: 250, unit: "g" }]),
    ];
    replies["get /stock/menu-items/i%2F1/cost"] = [
      ok({ hasRecipe: false }),
      ok({ hasRecipe: true, complete: true, missingIngredients: [], costPrice: 500, suggestedPrice: null }),
    ];
    await openSheet();
    expect(screen.getByText("Recette (ingrédients)")).toBeTruthy();
    expect(await screen.findByText('Aucun ingrédient lié pour "Sucre".')).toBeTruthy();
    const before = costs();
    fireEvent.click(await screen.findByText("+ Farine"));
    fireEvent.change(screen.getByPlaceholderText("Quantité"), { target: { value: "250" } });
    fireEvent.click(within(screen.getByTestId("recipe-item-i/1")).getByLabelText("Ajouter"));
    expect(await screen.findByText("Farine — 250 g")).toBeTruthy();
    const panel = await screen.findByTestId("cost-price");
    expect(panel.textContent?.replace(/\u202f/g, " ")).toBe("Prix de revient : 500 Ar");
    expect(costs()).toBe(before + 1);
    expect(requests.find((r) => r.method === "post")).toEqual({
      method: "post",
      path: "/stock/menu-items/i%2F1/ingredients",
      arg: { ingredientId: "f", quantity: 250, unit: "g" },
    });
    // Loaded once for the screen, not once per recipe editor.
    expect(stockLoads()).toBe(2);
  });
});

describe("the editor's first requests", () => {
  const option = (id: string, name: string) => ({
    id,
    name,
    priceAdjustment: 0,
    imageUrl: null,
    availableForDelivery: true,
    isAvailable: true,
    sortOrder: 0,
  });
  afterEach(() => {
    GROUPS[0].options = [];
  });

  it("asks for the options' recipes once their tab is opened, not while it is hidden", async () => {
    state.stock = true;
    GROUPS[0].options = [option("o1", "Chantilly"), option("o2", "Caramel")];
    const optionRecipes = () =>
      requests
        .filter((r) => r.method === "get" && r.path.startsWith("/stock/modifier-options/"))
        .map((r) => r.path);
    await show();
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(optionRecipes()).toEqual([]);

    fireEvent.click(screen.getByTestId("menu-tab-modifiers"));
    await waitFor(() =>
      expect(optionRecipes().sort()).toEqual([
        "/stock/modifier-options/o1/ingredients",
        "/stock/modifier-options/o2/ingredients",
      ]),
    );
    // Opened once, the tab keeps its recipes: going back and forth asks nothing more.
    fireEvent.click(screen.getByTestId("menu-tab-articles"));
    fireEvent.click(screen.getByTestId("menu-tab-modifiers"));
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(optionRecipes()).toHaveLength(2);
    // The ingredients the editors offer are one request for all of them.
    expect(requests.filter((r) => r.path === "/stock/ingredients")).toHaveLength(1);
  });
});
