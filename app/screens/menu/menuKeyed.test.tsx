/**
 * The menu editor over the session's keyed store: what a write has in flight outlives its sheet or
 * box, one failing load never empties another's data, and a failed load says so and is asked again.
 * Answers are held back by the test and given when it says.
 */
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Category, ModifierGroup } from "@/models/catalogue";
import { LATE_WATCH_MS } from "@/queries/core/intent";
import { api } from "@/services/api/api";
import { ok, type Reply, refused, timedOut } from "@/test/apiRoutes";
import { SessionForTests } from "@/test/SessionForTests";
import { TestSafeArea } from "@/test/TestSafeArea";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { MenuScreen } from "./MenuScreen";

const MENU: Category[] = [
  {
    id: "c1",
    name: "Crêpes",
    sortOrder: 10,
    isVisible: true,
    items: [{ id: "i1", name: "Sucre", price: 5000, packagingPrice: 300, isAvailable: true }],
  },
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
];
const STORES = [{ id: "s1", name: "Analakely", isActive: true }];

const state = vi.hoisted(() => ({ stock: false }));
vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({
    isAuthenticated: true,
    currentUser: { id: "u1", role: "ADMIN" },
    organization: { name: "Crêperie", features: { stock: state.stock, loyalty: true } },
    hasFeature: (feature: string) => feature === "loyalty" || (feature === "stock" && state.stock),
  }),
}));
vi.mock("@/context/PosContext", () => ({
  usePos: () => ({
    activeStore: STORES[0],
    accessibleStores: STORES,
    loadAccessibleStores: async () => STORES,
  }),
}));
const picture = vi.hoisted(() => ({ next: null as null | Promise<string | null> }));
vi.mock("@/services/upload/uploadImage", () => ({
  pickAndUploadMenuImage: () => picture.next ?? Promise.resolve(null),
}));

interface Sent {
  method: string;
  path: string;
  arg: unknown;
  answer: (reply: Reply) => void;
}
let sent: Sent[];
/** The answer given at once to a request, or undefined to hold it until the test answers. */
let auto: (method: string, path: string) => Reply | undefined;
let menu: Category[];

const DEFAULTS = (method: string, path: string): Reply | undefined => {
  if (method !== "get") return ok({});
  if (path === "/menu") return { ok: true, status: 200, data: { result: menu }, problem: null };
  if (path === "/public/menu") return { ok: true, status: 200, data: { result: [] }, problem: null };
  if (path === "/modifiers") return { ok: true, status: 200, data: { result: GROUPS }, problem: null };
  if (path.endsWith("/overrides")) return ok([]);
  if (path.includes("/cost")) return ok({ hasRecipe: false });
  if (path === "/stock/units") return ok({ MASS: [{ unit: "g", label: "g" }] });
  if (path.includes("/ingredients")) return ok([]);
  return { ok: true, status: 200, data: { result: {} }, problem: null };
};

beforeEach(() => {
  state.stock = false;
  picture.next = null;
  menu = MENU;
  sent = [];
  auto = DEFAULTS;
  for (const method of ["get", "post", "put", "patch", "delete"] as const) {
    vi.spyOn(api, method).mockImplementation(
      ((path: string, arg: unknown) =>
        new Promise((resolve) => {
          sent.push({ method, path, arg, answer: resolve });
          const now = auto(method, path);
          if (now) resolve(now);
        })) as never,
    );
  }
});
afterEach(() => {
  cleanup();
  while (getCurrent()) act(() => dismissAlert());
  vi.restoreAllMocks();
});

const show = (children: ReactNode = <MenuScreen />) =>
  render(
    <SessionForTests>
      <TestSafeArea>{children}</TestSafeArea>
    </SessionForTests>,
  );
const writes = () => sent.filter((r) => r.method !== "get");
const type = (testId: string, value: string) =>
  fireEvent.change(screen.getByTestId(testId), { target: { value } });
const fieldValue = (testId: string) => (screen.getByTestId(testId) as HTMLInputElement).value;
const busy = (testId: string) => screen.getByTestId(testId).getAttribute("aria-busy") === "true";
/** Holds every write: the test answers them. */
const holdWrites = () => {
  auto = (method, path) => (method === "get" ? DEFAULTS(method, path) : undefined);
};
/** Answers every write sent, once one has gone. */
async function answerWrites(reply: Reply) {
  await waitFor(() => expect(writes().length).toBeGreaterThan(0));
  await act(async () => {
    for (const w of writes()) w.answer(reply);
  });
}

async function openSheet() {
  fireEvent.click(within(await screen.findByTestId("item-card-Sucre")).getByText("Modifier"));
  await screen.findByTestId("item-sheet");
}
const closeSheet = () => fireEvent.click(within(screen.getByTestId("item-sheet")).getByLabelText("Fermer"));

describe("a write in flight is known by its target on every opening", () => {
  it("the article sheet reopened during its save shows the values being saved, busy, and sends nothing twice", async () => {
    show();
    holdWrites();
    await openSheet();
    type("sheet-price", "6 500");
    fireEvent.click(screen.getByTestId("sheet-save"));
    closeSheet();
    await openSheet();
    expect(fieldValue("sheet-price")).toBe("6 500");
    expect(busy("sheet-save")).toBe(true);
    fireEvent.click(screen.getByTestId("sheet-save"));
    menu = [{ ...MENU[0], items: [{ ...MENU[0].items[0], price: 6500 }] }];
    await answerWrites(ok({}));
    await waitFor(() => expect(getCurrent()?.message).toBe("Article « Sucre » mis à jour."));
    act(() => dismissAlert());
    await waitFor(() => expect(busy("sheet-save")).toBe(false));
    expect(writes().map((w) => [w.path, (w.arg as { price?: number }).price])).toEqual([
      ["/menu/items/i1", 6500],
    ]);
    expect(fieldValue("sheet-price")).toBe("6 500");
  });

  it('"Créer l\'article" folded, unfolded and drawn again during its save stays busy with what it creates, and creates one article', async () => {
    const view = show();
    holdWrites();
    fireEvent.click(await screen.findByTestId("new-item-fold"));
    type("new-item-name", "Miel");
    type("new-item-price", "6 000");
    fireEvent.click(screen.getByTestId("new-item-create"));
    fireEvent.click(screen.getByTestId("new-item-fold"));
    fireEvent.click(screen.getByTestId("new-item-fold"));
    expect(busy("new-item-create")).toBe(true);
    fireEvent.click(screen.getByTestId("new-item-create"));
    // The menu left and come back to, in the same session: the form is the one being created.
    view.rerender(<SessionForTests>{null}</SessionForTests>);
    view.rerender(
      <SessionForTests>
        <TestSafeArea>
          <MenuScreen />
        </TestSafeArea>
      </SessionForTests>,
    );
    fireEvent.click(await screen.findByTestId("new-item-fold"));
    expect(busy("new-item-create")).toBe(true);
    expect([fieldValue("new-item-name"), fieldValue("new-item-price")]).toEqual(["Miel", "6 000"]);
    fireEvent.click(screen.getByTestId("new-item-create"));
    await answerWrites({
      ok: true,
      status: 200,
      data: { result: { id: "i2", name: "Miel" } },
      problem: null,
    });
    // Made: its form is emptied (the screen it was sent from is gone: the list shows it).
    await waitFor(() => expect(busy("new-item-create")).toBe(false));
    expect(fieldValue("new-item-name")).toBe("");
    expect(writes().map((w) => `${w.method} ${w.path}`)).toEqual(["post /menu/items"]);
  });
});

describe("an option on its way is shown by its group's adder", () => {
  it("the adder closed and opened again shows the option being added, busy; once made its form is emptied", async () => {
    show();
    holdWrites();
    fireEvent.click(await screen.findByTestId("menu-tab-modifiers"));
    const group = () => screen.getByTestId("group-card-Suppléments");
    fireEvent.click(
      within(await screen.findByTestId("group-card-Suppléments")).getByText("+ Ajouter une option"),
    );
    type("option-name", "Miel");
    type("option-price", "500");
    fireEvent.click(screen.getByTestId("option-add"));
    await waitFor(() => expect(writes()).toHaveLength(1));
    fireEvent.click(within(group()).getByText("Annuler"));
    fireEvent.click(within(group()).getByText("+ Ajouter une option"));
    expect([fieldValue("option-name"), fieldValue("option-price")]).toEqual(["Miel", "500"]);
    expect(busy("option-add")).toBe(true);
    fireEvent.click(screen.getByTestId("option-add"));

    await answerWrites({
      ok: true,
      status: 200,
      data: { result: { id: "o1", name: "Miel" } },
      problem: null,
    });
    await waitFor(() => expect(busy("option-add")).toBe(false));
    expect(fieldValue("option-name")).toBe("");
    expect(writes().map((w) => `${w.method} ${w.path}`)).toEqual(["post /modifiers/g1/options"]);
  });
});

describe("a creation's intent is kept until its outcome is known", () => {
  it('"Créer l\'article" pressed again after a lost answer reads back first, says what was made and sends nothing', async () => {
    show();
    fireEvent.click(await screen.findByTestId("new-item-fold"));
    type("new-item-name", "Miel");
    type("new-item-price", "6 000");
    auto = (method, path) => (method === "post" ? timedOut : DEFAULTS(method, path));
    fireEvent.click(screen.getByTestId("new-item-create"));
    await waitFor(() => expect(getCurrent()?.message).toContain("La connexion a été perdue"));
    act(() => dismissAlert());
    // Folded and unfolded meanwhile: the intent is the creation's, not the form's.
    fireEvent.click(screen.getByTestId("new-item-fold"));
    fireEvent.click(screen.getByTestId("new-item-fold"));
    await waitFor(() => expect(busy("new-item-create")).toBe(false));
    auto = (method, path) =>
      path.startsWith("/intents/")
        ? ok({ state: "recorded", status: 200, answer: { result: { id: "i2", name: "Miel" } } })
        : DEFAULTS(method, path);
    fireEvent.click(screen.getByTestId("new-item-create"));
    await waitFor(() => expect(getCurrent()?.message).toBe("L'article « Miel » est créé."));
    expect(writes().map((w) => `${w.method} ${w.path}`)).toEqual(["post /menu/items"]);
    expect(sent.filter((r) => r.path.startsWith("/intents/"))).toHaveLength(1);
    // Made: its form is folded and emptied, so nothing offers to create it a second time.
    expect(screen.queryByTestId("new-item-name")).toBeNull();
    fireEvent.click(screen.getByTestId("new-item-fold"));
    expect(fieldValue("new-item-name")).toBe("");
  });
});

describe("a creation whose answer comes after the time-out", () => {
  it.each([
    {
      what: "a category",
      tab: "menu-tab-categories",
      field: "category-name",
      button: "category-create",
      path: "/menu/categories",
      made: { id: "c2", name: "Galettes" },
      told: "La catégorie « Galettes » est créée.",
    },
    {
      what: "an option group",
      tab: "menu-tab-modifiers",
      field: "group-name",
      button: "group-create",
      path: "/modifiers",
      made: { id: "g2", name: "Galettes" },
      told: "Le groupe « Galettes » est créé.",
    },
  ])(
    "$what: busy on the screen drawn again with what it creates, sent once, its late success told and emptied",
    async (row) => {
      vi.useFakeTimers({ shouldAdvanceTime: true });
      try {
        holdWrites();
        const view = show();
        fireEvent.click(await screen.findByTestId(row.tab));
        type(row.field, "Galettes");
        fireEvent.click(screen.getByTestId(row.button));
        await waitFor(() => expect(writes()).toHaveLength(1));

        // The menu drawn again (left and come back to), in the same session.
        view.rerender(<SessionForTests>{null}</SessionForTests>);
        view.rerender(
          <SessionForTests>
            <TestSafeArea>
              <MenuScreen />
            </TestSafeArea>
          </SessionForTests>,
        );
        fireEvent.click(await screen.findByTestId(row.tab));
        expect(busy(row.button)).toBe(true);
        expect(fieldValue(row.field)).toBe("Galettes");
        fireEvent.click(screen.getByTestId(row.button));

        await act(async () => writes()[0].answer(timedOut));
        while (getCurrent()) act(() => dismissAlert());
        auto = (method, path) =>
          path.startsWith("/intents/")
            ? ok({ state: "recorded", status: 200, answer: { result: row.made } })
            : method === "get"
              ? DEFAULTS(method, path)
              : undefined;
        await act(async () => {
          await vi.advanceTimersByTimeAsync(LATE_WATCH_MS[0]);
        });
        await waitFor(() => expect(getCurrent()?.message).toBe(row.told));
        expect(writes().map((w) => w.path)).toEqual([row.path]);
        expect(busy(row.button)).toBe(false);
        // Made: its form is emptied, so nothing offers to create it a second time.
        expect(fieldValue(row.field)).toBe("");
      } finally {
        vi.useRealTimers();
      }
    },
  );
});

describe("a failed load never takes away what was shown", () => {
  it("a reload after a write that meets one failed request keeps every option group, and the sheet offers them", async () => {
    show();
    fireEvent.click(screen.getByTestId("menu-tab-modifiers"));
    await screen.findByTestId("group-card-Suppléments");
    auto = (method, path) =>
      path === "/loyalty/stats" || path === "/modifiers"
        ? refused("Service indisponible", 503)
        : DEFAULTS(method, path);
    fireEvent.click(screen.getByTestId("menu-tab-categories"));
    type("category-name", "Desserts");
    fireEvent.click(screen.getByTestId("category-create"));
    await waitFor(() => expect(getCurrent()?.message).toBe("Catégorie créée."));
    act(() => dismissAlert());
    await waitFor(() => expect(sent.filter((r) => r.path === "/modifiers").length).toBeGreaterThan(1));
    fireEvent.click(screen.getByTestId("menu-tab-modifiers"));
    expect(screen.getByTestId("group-card-Suppléments")).toBeTruthy();
    fireEvent.click(screen.getByTestId("menu-tab-articles"));
    await openSheet();
    expect(screen.getByTestId("assign-Suppléments")).toBeTruthy();
  });

  it("a failed ingredients load shows its failure in the recipe editor, and Réessayer loads them", async () => {
    state.stock = true;
    auto = (method, path) =>
      path === "/stock/ingredients" ? refused("Service indisponible", 503) : DEFAULTS(method, path);
    show();
    await openSheet();
    const slot = await screen.findByTestId("recipe-slot-item");
    await within(slot).findByText("Réessayer");
    auto = (method, path) =>
      path === "/stock/ingredients"
        ? ok([{ id: "ing1", name: "Farine", unitFamily: "MASS" }])
        : DEFAULTS(method, path);
    fireEvent.click(within(slot).getByText("Réessayer"));
    await within(slot).findByText("+ Farine");
  });
});

describe("what was typed is never overwritten by an answer", () => {
  it("a category's picture that arrives sets only its own field", async () => {
    let deliver: (url: string) => void = () => {};
    picture.next = new Promise((resolve) => {
      deliver = resolve;
    });
    show();
    fireEvent.click(screen.getByTestId("menu-tab-categories"));
    type("category-name", "Des");
    fireEvent.click(within(screen.getByTestId("new-category")).getByText("Choisir une photo"));
    type("category-name", "Desserts");
    await act(async () => deliver("https://cdn.test/desserts.png"));
    expect(fieldValue("category-name")).toBe("Desserts");
    await waitFor(() => expect(fieldValue("category-image")).toBe("https://cdn.test/desserts.png"));
  });
});
