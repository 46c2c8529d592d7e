/**
 * The stock screens over the session's keyed store: a movement's intent outlives its sheet, and a
 * failed load says so, keeps what was shown and is asked again. Answers are held by the test.
 */
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { StockLevel } from "@/models/stock";
import { api } from "@/services/api/api";
import { ok, type Reply, refused, timedOut } from "@/test/apiRoutes";
import { SessionForTests } from "@/test/SessionForTests";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { StockScreen } from "./StockScreen";

vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({
    isAuthenticated: true,
    currentUser: { id: "u1", role: "ADMIN" },
    organization: { name: "Crêperie", features: { stock: true } },
    hasFeature: () => true,
  }),
}));
vi.mock("@/context/PosContext", () => ({ usePos: () => ({ activeStore: { id: "s1", name: "Analakely" } }) }));
vi.mock("@react-navigation/native", () => ({ useIsFocused: () => true }));

const LAIT: StockLevel = {
  ingredientId: "lait",
  name: "Lait",
  unitFamily: "VOLUME",
  displayQuantity: 12,
  displayUnit: "l",
  quantityBase: 12000,
  lowStockThresholdBase: 0,
  isLow: false,
  hasRecipe: false,
};
const UNITS = { VOLUME: [{ unit: "l", label: "l" }], MASS: [{ unit: "kg", label: "kg" }] };

interface Sent {
  method: string;
  path: string;
  arg: unknown;
  key: string | undefined;
  answer: (reply: Reply) => void;
}
let sent: Sent[];
let auto: (method: string, path: string) => Reply | undefined;
const DEFAULTS = (method: string, path: string): Reply | undefined => {
  if (method !== "get") return undefined;
  if (path === "/stock/levels") return ok([LAIT]);
  if (path === "/stock/shopping-list") return ok([]);
  if (path === "/stock/units") return ok(UNITS);
  if (path === "/stock/suppliers") return ok([]);
  if (path.endsWith("/movements") || path.endsWith("/yield-estimates")) return ok([]);
  return ok(null);
};

beforeEach(() => {
  sent = [];
  auto = DEFAULTS;
  for (const method of ["get", "post", "put", "patch", "delete"] as const) {
    vi.spyOn(api, method).mockImplementation(
      ((path: string, arg: unknown, config?: unknown) =>
        new Promise((resolve) => {
          const headers = (method === "get" ? arg : config) as
            | { headers?: Record<string, string> }
            | undefined;
          sent.push({ method, path, arg, key: headers?.headers?.["Idempotency-Key"], answer: resolve });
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

const show = () =>
  render(
    <SessionForTests>
      <StockScreen />
    </SessionForTests>,
  );
const restocks = () => sent.filter((r) => r.method === "post" && r.path === "/stock/restock");

async function openLait() {
  fireEvent.click(await screen.findByTestId("stock-level-Lait"));
  return screen.findByTestId("stock-sheet");
}

describe("a movement's intent is kept across its sheet", () => {
  it("a restock retried from the reopened sheet after its answer was lost reads back first and records nothing twice", async () => {
    show();
    let sheet = await openLait();
    fireEvent.change(within(sheet).getByTestId("stock-quantity"), { target: { value: "2" } });
    auto = (method, path) => (path === "/stock/restock" ? timedOut : DEFAULTS(method, path));
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await waitFor(() => expect(getCurrent()?.message).toContain("La connexion a été perdue"));
    act(() => dismissAlert());
    fireEvent.click(within(sheet).getByLabelText("Fermer la fenêtre"));
    sheet = await openLait();
    fireEvent.change(within(sheet).getByTestId("stock-quantity"), { target: { value: "2" } });
    const firstKey = restocks()[0]?.key;
    auto = (method, path) =>
      path.startsWith("/intents/")
        ? ok({ state: "recorded", status: 200, answer: null })
        : DEFAULTS(method, path);
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await waitFor(() => expect(getCurrent()?.message).toBe("Le réapprovisionnement de Lait est enregistré."));
    expect(restocks()).toHaveLength(1);
    expect(sent.filter((r) => r.path.startsWith("/intents/")).map((r) => r.path)).toEqual([
      `/intents/${firstKey}`,
    ]);
  });

  it("a loss whose answer was lost is shown as sent on reopening; its read-back tells the loss and empties what was sent", async () => {
    show();
    let sheet = await openLait();
    fireEvent.click(within(sheet).getByText("🗑 Déclarer une perte"));
    fireEvent.change(within(sheet).getByTestId("stock-quantity"), { target: { value: "1,5" } });
    fireEvent.change(within(sheet).getByLabelText("Motif de la perte"), { target: { value: "renversé" } });
    auto = (method, path) => (path === "/stock/loss" ? timedOut : DEFAULTS(method, path));
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await waitFor(() => expect(getCurrent()?.message).toContain("La connexion a été perdue"));
    act(() => dismissAlert());
    fireEvent.click(within(sheet).getByLabelText("Fermer la fenêtre"));

    sheet = await openLait();
    expect((within(sheet).getByTestId("stock-quantity") as HTMLInputElement).value).toBe("1,5");
    expect((within(sheet).getByLabelText("Motif de la perte") as HTMLInputElement).value).toBe("renversé");
    auto = (method, path) =>
      path.startsWith("/intents/")
        ? ok({ state: "recorded", status: 200, answer: null })
        : DEFAULTS(method, path);
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await waitFor(() => expect(getCurrent()?.message).toBe("La perte de Lait est enregistrée."));
    const losses = sent.filter((r) => r.method === "post" && r.path === "/stock/loss");
    expect(losses.map((r) => r.arg)).toEqual([
      { storeId: "s1", ingredientId: "lait", quantity: 1.5, unit: "l", reason: "renversé" },
    ]);
    expect(
      within(sheet).getByRole("radio", { name: "📦 Réapprovisionner" }).getAttribute("aria-checked"),
    ).toBe("true");
    expect((within(sheet).getByTestId("stock-quantity") as HTMLInputElement).value).toBe("");
  });
});

describe("a creation of the administration is made once per intent", () => {
  const manage = async () => {
    show();
    fireEvent.click(await screen.findByTestId("stock-tab-manage"));
    await screen.findByTestId("stock-admin");
  };
  const kinds = [
    {
      what: "ingredient",
      path: "/stock/ingredients",
      told: "L'ingrédient « Beurre » est créé.",
      open: () => fireEvent.click(screen.getByTestId("ingredient-new")),
      type: (name: string) =>
        fireEvent.change(screen.getByTestId("ingredient-name"), { target: { value: name } }),
      cancel: () => fireEvent.click(within(screen.getByTestId("ingredient-editor")).getByText("Annuler")),
      save: () => fireEvent.click(screen.getByTestId("ingredient-save")),
      editor: "ingredient-editor",
      made: { id: "new1", name: "Beurre", unitFamily: "MASS" },
    },
    {
      what: "supplier",
      path: "/stock/suppliers",
      told: "Le fournisseur « Beurre » est créé.",
      open: () => fireEvent.click(screen.getByTestId("supplier-new")),
      type: (name: string) =>
        fireEvent.change(within(screen.getByTestId("supplier-editor")).getByLabelText("Nom"), {
          target: { value: name },
        }),
      cancel: () => fireEvent.click(within(screen.getByTestId("supplier-editor")).getByText("Annuler")),
      save: () => fireEvent.click(screen.getByTestId("supplier-save")),
      editor: "supplier-editor",
      made: { id: "new1", name: "Beurre" },
    },
  ];
  const creations = (path: string) => sent.filter((r) => r.method === "post" && r.path === path);
  const readBacks = () => sent.filter((r) => r.path.startsWith("/intents/")).map((r) => r.path);
  const lists = (path: string) => sent.filter((r) => r.method === "get" && r.path === path).length;

  it.each(kinds)(
    "a new $what whose answer was lost, drafted again and saved, is read back and told, never made twice",
    async (kind) => {
      await manage();
      kind.open();
      kind.type("Beurre");
      auto = (method, path) => (method === "post" && path === kind.path ? timedOut : DEFAULTS(method, path));
      kind.save();
      await waitFor(() => expect(getCurrent()?.message).toContain("La connexion a été perdue"));
      act(() => dismissAlert());
      const firstKey = creations(kind.path)[0]?.key;
      expect(firstKey).toBeTruthy();
      // The draft closed and a new one opened for the same name: the same intent.
      kind.cancel();
      kind.open();
      kind.type("Beurre");
      const listed = lists(kind.path);
      auto = (method, path) =>
        path.startsWith("/intents/")
          ? ok({ state: "recorded", status: 200, answer: { data: kind.made } })
          : DEFAULTS(method, path);
      kind.save();
      await waitFor(() => expect(getCurrent()?.message).toBe(kind.told));
      await waitFor(() => expect(screen.queryByTestId(kind.editor)).toBeNull());
      expect(creations(kind.path)).toHaveLength(1);
      expect(readBacks()).toEqual([`/intents/${firstKey}`]);
      expect(sent.filter((r) => r.method === "patch")).toHaveLength(0);
      expect(lists(kind.path)).toBeGreaterThan(listed);
    },
  );

  it.each(kinds)(
    "a new $what read back as made under its earlier name takes the name typed since, by an update",
    async (kind) => {
      await manage();
      kind.open();
      kind.type("Beurre");
      auto = (method, path) => (method === "post" && path === kind.path ? timedOut : DEFAULTS(method, path));
      kind.save();
      await waitFor(() => expect(getCurrent()?.message).toContain("La connexion a été perdue"));
      act(() => dismissAlert());
      kind.type("Beurre doux");
      auto = (method, path) => {
        if (path.startsWith("/intents/"))
          return ok({ state: "recorded", status: 200, answer: { data: kind.made } });
        if (method === "patch") return ok({ ...kind.made, name: "Beurre doux" });
        return DEFAULTS(method, path);
      };
      kind.save();
      await waitFor(() => expect(screen.queryByTestId(kind.editor)).toBeNull());
      expect(getCurrent()?.message).toBe(kind.told);
      expect(creations(kind.path)).toHaveLength(1);
      const patches = sent.filter((r) => r.method === "patch");
      expect(patches.map((r) => [r.path, (r.arg as { name: string }).name])).toEqual([
        [`${kind.path}/new1`, "Beurre doux"],
      ]);
    },
  );

  it("an ingredient never seen by the back-end is sent again with its key; its threshold follows once", async () => {
    await manage();
    fireEvent.click(screen.getByTestId("ingredient-new"));
    fireEvent.change(screen.getByTestId("ingredient-name"), { target: { value: "Beurre" } });
    fireEvent.change(screen.getByTestId("ingredient-threshold"), { target: { value: "2" } });
    fireEvent.click(screen.getByText("kg"));
    auto = (method, path) =>
      method === "post" && path === "/stock/ingredients" ? timedOut : DEFAULTS(method, path);
    fireEvent.click(screen.getByTestId("ingredient-save"));
    await waitFor(() => expect(getCurrent()?.message).toContain("La connexion a été perdue"));
    act(() => dismissAlert());
    auto = (method, path) => {
      if (path.startsWith("/intents/")) return ok({ state: "unseen" });
      if (method === "post" && path === "/stock/ingredients")
        return ok({ id: "new1", name: "Beurre", unitFamily: "MASS" });
      if (path === "/stock/threshold") return ok(null);
      return DEFAULTS(method, path);
    };
    fireEvent.click(screen.getByTestId("ingredient-save"));
    await waitFor(() => expect(screen.queryByTestId("ingredient-editor")).toBeNull());
    const made = creations("/stock/ingredients");
    expect(made).toHaveLength(2);
    expect(made[0]?.key).toBeTruthy();
    expect(made[1]?.key).toBe(made[0]?.key);
    expect(sent.filter((r) => r.path === "/stock/threshold").map((r) => r.arg)).toEqual([
      { storeId: "s1", ingredientId: "new1", threshold: 2, unit: "kg" },
    ]);
  });
});

describe("a new record's form is kept under its target", () => {
  const manageIn = async (view: ReturnType<typeof show>, shown: boolean) => {
    view.rerender(<SessionForTests>{shown ? <StockScreen /> : null}</SessionForTests>);
    if (!shown) return;
    fireEvent.click(await screen.findByTestId("stock-tab-manage"));
    await screen.findByTestId("stock-admin");
  };
  const FORMS = [
    {
      what: "ingredient",
      open: "ingredient-new",
      save: "ingredient-save",
      editor: "ingredient-editor",
      name: () => screen.getByTestId("ingredient-name") as HTMLInputElement,
      path: "/stock/ingredients",
      made: { id: "miel", name: "Miel", unitFamily: "MASS" },
    },
    {
      what: "supplier",
      open: "supplier-new",
      save: "supplier-save",
      editor: "supplier-editor",
      name: () => within(screen.getByTestId("supplier-editor")).getByLabelText("Nom") as HTMLInputElement,
      path: "/stock/suppliers",
      made: { id: "miel", name: "Miel" },
    },
  ];
  const postsTo = (path: string) => sent.filter((r) => r.method === "post" && r.path === path);

  it.each(FORMS)(
    "$what: the screen left and come back to while its save is held shows what was typed, busy; its answer empties it",
    async (form) => {
      const view = show();
      await manageIn(view, true);
      fireEvent.click(screen.getByTestId(form.open));
      fireEvent.change(form.name(), { target: { value: "Miel" } });
      fireEvent.click(screen.getByTestId(form.save));
      await waitFor(() => expect(postsTo(form.path)).toHaveLength(1));

      await manageIn(view, false);
      await manageIn(view, true);
      fireEvent.click(screen.getByTestId(form.open));
      expect(form.name().value).toBe("Miel");
      expect(screen.getByTestId(form.save).getAttribute("aria-busy")).toBe("true");
      fireEvent.click(screen.getByTestId(form.save));

      await manageIn(view, false);
      await act(async () => postsTo(form.path)[0]?.answer(ok(form.made)));
      await manageIn(view, true);
      fireEvent.click(screen.getByTestId(form.open));
      expect(form.name().value).toBe("");
      expect(postsTo(form.path)).toHaveLength(1);
    },
  );

  it.each(
    FORMS.flatMap((form) => [
      { ...form, how: "closed by the screen left", cancelled: false, shown: "Beurre" },
      { ...form, how: "given up with Annuler", cancelled: true, shown: "" },
    ]),
  )("$what: a form $how, nothing sent, reopens with $shown", async (form) => {
    const view = show();
    await manageIn(view, true);
    fireEvent.click(screen.getByTestId(form.open));
    fireEvent.change(form.name(), { target: { value: "Beurre" } });
    if (form.cancelled) fireEvent.click(within(screen.getByTestId(form.editor)).getByText("Annuler"));
    await manageIn(view, false);
    await manageIn(view, true);
    fireEvent.click(screen.getByTestId(form.open));
    expect(form.name().value).toBe(form.shown);
  });
});

describe("a failed load never takes away what was shown", () => {
  it("a failed reload of the levels keeps them under the failure band, and Réessayer asks again", async () => {
    show();
    await screen.findByTestId("stock-level-Lait");
    auto = (method, path) =>
      path === "/stock/levels" ? refused("Service indisponible", 503) : DEFAULTS(method, path);
    fireEvent.click(screen.getByTestId("stock-tab-shopping"));
    fireEvent.click(screen.getByTestId("stock-tab-stock"));
    await screen.findByText("Réessayer");
    expect(screen.getByTestId("stock-level-Lait")).toBeTruthy();
    auto = DEFAULTS;
    const asked = sent.filter((r) => r.path === "/stock/levels").length;
    fireEvent.click(screen.getByText("Réessayer"));
    await waitFor(() => expect(screen.queryByText("Réessayer")).toBeNull());
    expect(sent.filter((r) => r.path === "/stock/levels").length).toBe(asked + 1);
  });

  it("a failed list of suppliers in the movement sheet says so and offers to ask again, never an empty choice", async () => {
    auto = (method, path) =>
      path === "/stock/suppliers" ? refused("Service indisponible", 503) : DEFAULTS(method, path);
    show();
    const sheet = await openLait();
    await within(sheet).findByText("Réessayer");
    expect(within(sheet).queryByText("Aucun fournisseur configuré.")).toBeNull();
    auto = (method, path) =>
      path === "/stock/suppliers" ? ok([{ id: "f1", name: "Grossiste" }]) : DEFAULTS(method, path);
    fireEvent.click(within(sheet).getByText("Réessayer"));
    await within(sheet).findByText("Grossiste");
  });
});
