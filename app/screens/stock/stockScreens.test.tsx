import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Ingredient, StockLevel, UnitDefinitions } from "@/models/stock";
import { api } from "@/services/api/api";
import { renderInSession as render } from "@/test/SessionForTests";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { IngredientComponents, RecipeLines } from "./RecipeLines";
import { StockAdminSection } from "./StockAdminSection";
import { StockScreen } from "./StockScreen";

/** Lets a press reach its request: a write leaves a moment after its press. */
const flush = () =>
  act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });

const who = vi.hoisted(() => ({ role: "ADMIN", storeId: "s1", focused: true }));
vi.mock("@/context/AuthContext", () => ({ useAuth: () => ({ currentUser: { role: who.role } }) }));
vi.mock("@/context/PosContext", () => ({
  usePos: () => ({ activeStore: { id: who.storeId, name: who.storeId } }),
}));
vi.mock("@react-navigation/native", () => ({ useIsFocused: () => who.focused }));

const UNITS: UnitDefinitions = {
  MASS: [
    { unit: "g", label: "g" },
    { unit: "kg", label: "kg" },
  ],
  VOLUME: [
    { unit: "ml", label: "ml" },
    { unit: "l", label: "l" },
  ],
  COUNT: [{ unit: "pc", label: "pièce" }],
};

function level(name: string, more: Partial<StockLevel> = {}): StockLevel {
  return {
    ingredientId: `id-${name}`,
    name,
    unitFamily: "MASS",
    displayQuantity: 1.5,
    displayUnit: "kg",
    quantityBase: 1500,
    lowStockThresholdBase: 0,
    isLow: false,
    hasRecipe: false,
    ...more,
  };
}

interface Call {
  method: string;
  path: string;
  arg: unknown;
  answer: (data: unknown) => void;
  fail: (error: string, status?: number) => void;
}
let calls: Call[];
/** An immediate answer for a request, or undefined to leave it waiting for the test. */
let auto: (method: string, path: string, arg: unknown) => unknown;

beforeEach(() => {
  who.role = "ADMIN";
  who.storeId = "s1";
  who.focused = true;
  calls = [];
  auto = () => undefined;
  for (const method of ["get", "post", "patch", "put", "delete"] as const) {
    vi.spyOn(api, method).mockImplementation(((path: string, arg: unknown) => {
      return new Promise((resolve) => {
        const call: Call = {
          method,
          path,
          arg,
          answer: (data) => resolve({ ok: true, status: 200, data: { data }, problem: null }),
          fail: (error, status = 409) =>
            resolve({ ok: false, status, data: { error }, problem: "CLIENT_ERROR" }),
        };
        calls.push(call);
        const now = auto(method, path, arg);
        if (now !== undefined) call.answer(now);
      });
    }) as never);
  }
  if (getCurrent()) dismissAlert();
});
afterEach(() => vi.restoreAllMocks());

const sent = (method: string, path?: string) =>
  calls.filter((c) => c.method === method && (path === undefined || c.path === path));
const answerAll = async (method: string, path: string, data: unknown) => {
  // A load or a write leaves a moment after what asked for it.
  await waitFor(() => expect(sent(method, path).length).toBeGreaterThan(0));
  await act(async () => {
    for (const c of sent(method, path)) c.answer(data);
  });
};

/** The lists of the screen answered with these levels and lines. */
function stockAnswers(levels: StockLevel[], shopping: unknown[] = []) {
  return (method: string, path: string) => {
    if (method !== "get") return undefined;
    if (path === "/stock/levels") return levels;
    if (path === "/stock/shopping-list") return shopping;
    if (path === "/stock/units") return UNITS;
    if (path === "/stock/suppliers") return [{ id: "f1", name: "Grossiste" }];
    if (path.endsWith("/movements") || path.endsWith("/yield-estimates")) return [];
    return undefined;
  };
}

describe("the stock screen", () => {
  it("shows the levels of the store, and a staff user neither the administration nor losses and adjustments", async () => {
    who.role = "STAFF";
    auto = stockAnswers(
      [level("Farine", { isLow: true, lowStockThresholdBase: 2000, quantityBase: 1000 })],
      [{ ingredientId: "id-Farine", ingredientName: "Farine", suggestedQuantity: 3, suggestedUnit: "kg" }],
    );
    render(<StockScreen />);
    const card = await screen.findByTestId("stock-level-Farine");
    expect(within(card).getByText("Stock faible")).toBeTruthy();
    expect(sent("get", "/stock/levels")[0]?.arg).toEqual({ storeId: "s1" });
    expect(screen.getByText("À racheter (1)")).toBeTruthy();
    expect(screen.queryByText("Gérer")).toBeNull();
    fireEvent.click(card);
    const sheet = await screen.findByTestId("stock-sheet");
    expect(within(sheet).getByText("📦 Réapprovisionner")).toBeTruthy();
    expect(within(sheet).queryByText("🗑 Déclarer une perte")).toBeNull();
    expect(within(sheet).queryByText("🛠 Réajuster")).toBeNull();
  });

  it("tabs switched while the levels load ask nothing twice, and an answer after them lands once", async () => {
    render(<StockScreen />);
    await waitFor(() => expect(sent("get", "/stock/levels")).toHaveLength(1));
    // Going to the shopping tab and back asks again: the load still on its way is that same request.
    fireEvent.click(screen.getByTestId("stock-tab-shopping"));
    fireEvent.click(screen.getByTestId("stock-tab-stock"));
    await flush();
    expect(sent("get", "/stock/levels")).toHaveLength(1);
    await act(async () => {
      sent("get", "/stock/levels")[0]?.answer([level("Lait")]);
      for (const c of sent("get", "/stock/shopping-list")) c.answer([]);
      for (const c of sent("get", "/stock/units")) c.answer(UNITS);
    });
    await screen.findByTestId("stock-level-Lait");
    // The next switch, once nothing is on its way, asks again and shows the newer answer.
    fireEvent.click(screen.getByTestId("stock-tab-shopping"));
    fireEvent.click(screen.getByTestId("stock-tab-stock"));
    await waitFor(() => expect(sent("get", "/stock/levels")).toHaveLength(2));
    await act(async () => sent("get", "/stock/levels")[1]?.answer([level("Lait"), level("Miel")]));
    await screen.findByTestId("stock-level-Miel");
  });

  it("refuses a cost that is not a number before sending, then restocks once on a double press and reloads", async () => {
    auto = stockAnswers([level("Farine")]);
    render(<StockScreen />);
    fireEvent.click(await screen.findByTestId("stock-level-Farine"));
    const sheet = await screen.findByTestId("stock-sheet");
    fireEvent.change(within(sheet).getByTestId("stock-quantity"), { target: { value: "2,5" } });
    fireEvent.change(within(sheet).getByTestId("stock-cost"), { target: { value: "beaucoup" } });
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await flush();
    expect(getCurrent()?.title).toBe("Coût invalide");
    expect(sent("post")).toHaveLength(0);
    act(() => dismissAlert());

    fireEvent.change(within(sheet).getByTestId("stock-cost"), { target: { value: "40 000" } });
    fireEvent.click(await within(sheet).findByText("Grossiste"));
    const loadsBefore = sent("get", "/stock/levels").length;
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await flush();
    expect(sent("post", "/stock/restock")).toHaveLength(1);
    expect(sent("post", "/stock/restock")[0]?.arg).toEqual({
      storeId: "s1",
      ingredientId: "id-Farine",
      quantity: 2.5,
      unit: "kg",
      totalCost: 40000,
      supplierId: "f1",
    });
    await answerAll("post", "/stock/restock", null);
    await waitFor(() => expect(screen.queryByTestId("stock-sheet")).toBeNull());
    expect(sent("get", "/stock/levels").length).toBe(loadsBefore + 1);
  });

  it("lets a late save of a closed sheet reload the levels, but never close the sheet opened since", async () => {
    auto = stockAnswers([level("Farine"), level("Sucre")]);
    render(<StockScreen />);
    fireEvent.click(await screen.findByTestId("stock-level-Farine"));
    let sheet = await screen.findByTestId("stock-sheet");
    fireEvent.change(within(sheet).getByTestId("stock-quantity"), { target: { value: "2" } });
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await flush();
    expect(sent("post", "/stock/restock")).toHaveLength(1);
    fireEvent.click(within(sheet).getByLabelText("Fermer la fenêtre"));
    fireEvent.click(screen.getByTestId("stock-level-Sucre"));
    sheet = await screen.findByTestId("stock-sheet");
    fireEvent.change(within(sheet).getByTestId("stock-quantity"), { target: { value: "5" } });
    const loadsBefore = sent("get", "/stock/levels").length;

    await answerAll("post", "/stock/restock", null);
    await waitFor(() => expect(sent("get", "/stock/levels").length).toBe(loadsBefore + 1));
    sheet = screen.getByTestId("stock-sheet");
    expect(within(sheet).getByText("Sucre")).toBeTruthy();
    expect((within(sheet).getByTestId("stock-quantity") as HTMLInputElement).value).toBe("5");

    // A late refusal of a closed sheet recorded nothing: it is told, naming its ingredient.
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await flush();
    fireEvent.click(within(sheet).getByLabelText("Fermer la fenêtre"));
    await act(async () => sent("post", "/stock/restock")[1]?.fail("Accès refusé", 403));
    expect(getCurrent()).toMatchObject({
      title: "Erreur",
      message: "Réassort de Sucre refusé : Accès refusé",
    });
    expect(screen.queryByTestId("stock-sheet")).toBeNull();
  });

  it("a sheet closed and opened again while its movement is on its way sends no second one", async () => {
    auto = stockAnswers([level("Farine"), level("Sucre")]);
    render(<StockScreen />);
    fireEvent.click(await screen.findByTestId("stock-level-Farine"));
    let sheet = await screen.findByTestId("stock-sheet");
    fireEvent.click(within(sheet).getByText("🗑 Déclarer une perte"));
    fireEvent.change(within(sheet).getByTestId("stock-quantity"), { target: { value: "2" } });
    fireEvent.change(within(sheet).getByLabelText("Motif de la perte"), { target: { value: "casse" } });
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await flush();
    fireEvent.click(within(sheet).getByLabelText("Fermer la fenêtre"));

    fireEvent.click(screen.getByTestId("stock-level-Farine"));
    sheet = await screen.findByTestId("stock-sheet");
    // The reopened sheet shows the loss on its way, as it was typed, not a fresh restock.
    expect(
      within(sheet).getByRole("radio", { name: "🗑 Déclarer une perte" }).getAttribute("aria-checked"),
    ).toBe("true");
    expect((within(sheet).getByTestId("stock-quantity") as HTMLInputElement).value).toBe("2");
    expect((within(sheet).getByLabelText("Motif de la perte") as HTMLInputElement).value).toBe("casse");
    const save = within(sheet).getByTestId("stock-save");
    expect(save.getAttribute("aria-label")).toBe("Déclarer la perte");
    expect(save.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(save);
    await flush();
    expect(sent("post", "/stock/restock")).toHaveLength(0);
    expect(sent("post", "/stock/loss")).toHaveLength(1);

    // Another ingredient's sheet is free meanwhile; the loss refused late names Farine.
    fireEvent.click(within(sheet).getByLabelText("Fermer la fenêtre"));
    fireEvent.click(screen.getByTestId("stock-level-Sucre"));
    sheet = await screen.findByTestId("stock-sheet");
    fireEvent.change(within(sheet).getByTestId("stock-quantity"), { target: { value: "1" } });
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await flush();
    expect(sent("post", "/stock/restock")).toHaveLength(1);
    await act(async () => sent("post", "/stock/loss")[0]?.fail("Stock insuffisant"));
    expect(getCurrent()?.message).toBe("Perte de Farine refusée : Stock insuffisant");
    expect(within(screen.getByTestId("stock-sheet")).getByText("Sucre")).toBeTruthy();
  });

  it("a sheet first opened before the units came takes the last unit once they have", async () => {
    const lists = stockAnswers([level("Farine")]);
    auto = (method, path) => (path === "/stock/units" ? undefined : lists(method, path));
    render(<StockScreen />);
    fireEvent.click(await screen.findByTestId("stock-level-Farine"));
    let sheet = await screen.findByTestId("stock-sheet");
    fireEvent.change(within(sheet).getByTestId("stock-quantity"), { target: { value: "3" } });
    fireEvent.click(within(sheet).getByLabelText("Fermer la fenêtre"));
    await answerAll("get", "/stock/units", UNITS);

    fireEvent.click(screen.getByTestId("stock-level-Farine"));
    sheet = await screen.findByTestId("stock-sheet");
    expect(within(sheet).getByRole("radio", { name: "kg" }).getAttribute("aria-checked")).toBe("true");
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await flush();
    expect(sent("post", "/stock/restock")[0]?.arg).toMatchObject({ quantity: 3, unit: "kg" });
  });

  it("a failed load says so with Réessayer, never as an empty stock nor an empty history", async () => {
    const ok = stockAnswers([level("Farine")]);
    let failing = true;
    auto = (method, path) =>
      (failing && path === "/stock/levels") || path.endsWith("/movements") ? undefined : ok(method, path);
    render(<StockScreen />);
    await act(async () => sent("get", "/stock/levels")[0]?.fail("Service indisponible", 500));
    expect((await screen.findByTestId("stock-lists-failure")).textContent).toContain(
      "⚠️ Service indisponible",
    );
    expect(screen.queryByText('Aucun ingrédient configuré. Ajoutez-en depuis l\'onglet "Gérer".')).toBeNull();

    failing = false;
    fireEvent.click(screen.getByTestId("stock-lists-retry"));
    fireEvent.click(await screen.findByTestId("stock-level-Farine"));
    const sheet = await screen.findByTestId("stock-sheet");
    await act(async () =>
      sent("get")
        .find((c) => c.path.endsWith("/movements"))
        ?.fail("Service indisponible", 500),
    );
    expect(within(sheet).queryByText("Aucun mouvement pour cet ingrédient.")).toBeNull();
    expect(within(sheet).getByTestId("stock-history-failure").textContent).toContain(
      "⚠️ Historique indisponible : Service indisponible",
    );
  });

  it("keeps the sheet and what was typed when the back-end refuses", async () => {
    auto = stockAnswers([level("Farine")]);
    render(<StockScreen />);
    fireEvent.click(await screen.findByTestId("stock-level-Farine"));
    const sheet = await screen.findByTestId("stock-sheet");
    fireEvent.click(within(sheet).getByText("🛠 Réajuster"));
    await flush();
    expect(within(sheet).getByText(/Stock actuel : 1,5\skg/u)).toBeTruthy();
    fireEvent.change(within(sheet).getByTestId("stock-quantity"), { target: { value: "0" } });
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await flush();
    expect(sent("post", "/stock/adjust")[0]?.arg).toEqual({
      storeId: "s1",
      ingredientId: "id-Farine",
      newQuantity: 0,
      unit: "kg",
    });
    await act(async () => sent("post", "/stock/adjust")[0]?.fail("Accès refusé", 403));
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: "Accès refusé" });
    expect(screen.getByTestId("stock-sheet")).toBeTruthy();
    expect((within(sheet).getByTestId("stock-quantity") as HTMLInputElement).value).toBe("0");
  });
});

describe("the stock administration", () => {
  const lists = (method: string, path: string) => {
    if (method !== "get") return undefined;
    if (path === "/stock/ingredients") return [{ id: "i1", name: "Lait", unitFamily: "VOLUME" }];
    if (path === "/stock/suppliers") return [{ id: "f1", name: "Fruits", phone: "034", email: "f@x.test" }];
    if (path === "/stock/units") return UNITS;
    return undefined;
  };

  it("keeps a created ingredient's id when its threshold fails, so the retry updates it", async () => {
    auto = lists;
    render(<StockAdminSection storeId="s1" />);
    fireEvent.click(await screen.findByTestId("ingredient-new"));
    fireEvent.change(screen.getByTestId("ingredient-name"), { target: { value: " Beurre " } });
    fireEvent.change(screen.getByTestId("ingredient-threshold"), { target: { value: "2,5" } });
    fireEvent.click(screen.getByText("kg"));
    fireEvent.click(screen.getByTestId("ingredient-save"));
    await flush();
    expect(sent("post", "/stock/ingredients")[0]?.arg).toEqual({ name: "Beurre", unitFamily: "MASS" });
    await act(async () => sent("post", "/stock/ingredients")[0]?.answer({ id: "new1", name: "Beurre" }));
    expect(sent("post", "/stock/threshold")[0]?.arg).toEqual({
      storeId: "s1",
      ingredientId: "new1",
      threshold: 2.5,
      unit: "kg",
    });
    await act(async () => sent("post", "/stock/threshold")[0]?.fail("Magasin introuvable", 404));
    expect(getCurrent()?.message).toBe("Magasin introuvable");
    act(() => dismissAlert());

    fireEvent.click(screen.getByTestId("ingredient-save"));
    await flush();
    expect(sent("post", "/stock/ingredients")).toHaveLength(1);
    expect(sent("patch", "/stock/ingredients/new1")[0]?.arg).toEqual({
      name: "Beurre",
      unitFamily: "MASS",
      supplierId: null,
    });
    await answerAll("patch", "/stock/ingredients/new1", { id: "new1" });
    await answerAll("post", "/stock/threshold", null);
    await waitFor(() => expect(screen.queryByTestId("ingredient-editor")).toBeNull());
  });

  it("never fills or closes the draft opened after the one being saved, and tells the earlier one's refusal", async () => {
    auto = lists;
    render(<StockAdminSection storeId="s1" />);
    fireEvent.click(await screen.findByTestId("ingredient-new"));
    fireEvent.change(screen.getByTestId("ingredient-name"), { target: { value: "Beurre" } });
    fireEvent.change(screen.getByTestId("ingredient-threshold"), { target: { value: "2" } });
    fireEvent.click(screen.getByText("kg"));
    fireEvent.click(screen.getByTestId("ingredient-save"));
    await flush();
    fireEvent.click(within(screen.getByTestId("ingredient-editor")).getByText("Annuler"));
    fireEvent.click(screen.getByTestId("ingredient-new"));
    fireEvent.change(screen.getByTestId("ingredient-name"), { target: { value: "Sucre" } });

    await act(async () => sent("post", "/stock/ingredients")[0]?.answer({ id: "new1", name: "Beurre" }));
    // Beurre's threshold is still written for Beurre; its refusal belongs to a draft no longer shown.
    expect(sent("post", "/stock/threshold")[0]?.arg).toMatchObject({ ingredientId: "new1" });
    await act(async () => sent("post", "/stock/threshold")[0]?.fail("Magasin introuvable", 404));
    expect(getCurrent()?.message).toBe("Enregistrement de Beurre refusé : Magasin introuvable");
    expect((screen.getByTestId("ingredient-name") as HTMLInputElement).value).toBe("Sucre");

    fireEvent.click(screen.getByTestId("ingredient-save"));
    await flush();
    expect(sent("patch")).toHaveLength(0);
    expect(sent("post", "/stock/ingredients")[1]?.arg).toMatchObject({ name: "Sucre" });
  });

  it("a late supplier save leaves the supplier draft opened since as typed", async () => {
    auto = lists;
    render(<StockAdminSection storeId="s1" />);
    fireEvent.click(within(await screen.findByTestId("supplier-row-Fruits")).getByText("Éditer"));
    fireEvent.change(screen.getByLabelText("Contact"), { target: { value: "Rabe" } });
    fireEvent.click(screen.getByTestId("supplier-save"));
    await flush();
    fireEvent.click(within(screen.getByTestId("supplier-editor")).getByText("Annuler"));
    fireEvent.click(screen.getByTestId("supplier-new"));
    fireEvent.change(screen.getByLabelText("Nom"), { target: { value: "Boulangerie" } });

    await answerAll("patch", "/stock/suppliers/f1", { id: "f1" });
    const editor = screen.getByTestId("supplier-editor");
    expect((within(editor).getByLabelText("Nom") as HTMLInputElement).value).toBe("Boulangerie");
    expect(screen.getByTestId("supplier-save").getAttribute("aria-busy")).toBe("false");
    await waitFor(() => expect(sent("get", "/stock/suppliers").length).toBeGreaterThan(1));
  });

  it("each row's links name what they act on, and Composition tells whether it is open", async () => {
    auto = lists;
    render(<StockAdminSection storeId="s1" />);
    const composition = await screen.findByRole("button", { name: "Composition de Lait" });
    for (const name of ["Éditer Lait", "Supprimer Lait", "Éditer Fruits", "Supprimer Fruits"])
      expect(screen.getByRole("button", { name })).toBeTruthy();
    expect(composition.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(composition);
    expect(composition.getAttribute("aria-expanded")).toBe("true");
  });

  it("refuses a threshold that is not a number before anything is sent", async () => {
    auto = lists;
    render(<StockAdminSection storeId="s1" />);
    fireEvent.click(await screen.findByTestId("ingredient-new"));
    fireEvent.change(screen.getByTestId("ingredient-name"), { target: { value: "Beurre" } });
    fireEvent.change(screen.getByTestId("ingredient-threshold"), { target: { value: "cinq" } });
    fireEvent.click(screen.getByTestId("ingredient-save"));
    await flush();
    expect(getCurrent()?.title).toBe("Seuil invalide");
    expect(sent("post")).toHaveLength(0);
  });

  it("updates a supplier without its emptied phone, and deletes an ingredient only once confirmed", async () => {
    auto = lists;
    render(<StockAdminSection storeId="s1" />);
    const row = await screen.findByTestId("supplier-row-Fruits");
    expect(within(row).getByText("034 · f@x.test")).toBeTruthy();
    fireEvent.click(within(row).getByText("Éditer"));
    fireEvent.change(screen.getByLabelText("Téléphone"), { target: { value: "  " } });
    fireEvent.click(screen.getByTestId("supplier-save"));
    await flush();
    expect(sent("patch", "/stock/suppliers/f1")[0]?.arg).toEqual({ name: "Fruits", email: "f@x.test" });

    fireEvent.click(within(screen.getByTestId("ingredient-row-Lait")).getByText("Suppr."));
    await flush();
    expect(getCurrent()).toMatchObject({
      title: "Supprimer cet ingrédient ?",
      message: '"Lait" et toutes ses recettes/stocks liés seront supprimés.',
    });
    expect(sent("delete")).toHaveLength(0);
    const confirm = getCurrent()?.buttons.find((b) => b.text === "Supprimer");
    act(() => dismissAlert(confirm));
    await flush();
    expect(sent("delete", "/stock/ingredients/i1")).toHaveLength(1);
  });
});

describe("search boxes", () => {
  const seven = ["Lait", "Sucre", "Beurre", "Oeufs", "Farine", "Sel", "Miel"].map(
    (name): Ingredient => ({ id: `id-${name}`, name, unitFamily: "MASS" }),
  );
  const search = (text: string) =>
    fireEvent.change(screen.getByPlaceholderText("Rechercher un ingrédient…"), { target: { value: text } });

  it("a list that shrinks to six loses its box and its filter with it: every row shows again", async () => {
    let ingredients = seven;
    auto = (method, path) => {
      if (method === "get" && path === "/stock/ingredients") return ingredients;
      if (method === "get" && path === "/stock/suppliers") return [];
      if (method === "get" && path === "/stock/units") return UNITS;
      if (method === "delete") return null;
      return undefined;
    };
    render(<StockAdminSection storeId="s1" />);
    await screen.findByTestId("ingredient-row-Miel");
    search("sucre");
    expect(screen.queryByTestId("ingredient-row-Lait")).toBeNull();
    ingredients = seven.filter((i) => i.name !== "Sucre");
    fireEvent.click(within(screen.getByTestId("ingredient-row-Sucre")).getByText("Suppr."));
    act(() => dismissAlert(getCurrent()?.buttons.find((b) => b.text === "Supprimer")));
    await screen.findByTestId("ingredient-row-Lait");
    expect(screen.queryByPlaceholderText("Rechercher un ingrédient…")).toBeNull();
    expect(screen.queryByText(/Aucun ingrédient ne correspond/u)).toBeNull();
    expect(screen.getAllByTestId(/^ingredient-row-/u)).toHaveLength(6);
  });

  it("the composition editor's seven candidates: once one is added, the six left all show", async () => {
    const pate: Ingredient = { id: "p", name: "Pâte", unitFamily: "MASS" };
    render(<IngredientComponents parentIngredient={pate} ingredients={[pate, ...seven]} units={UNITS} />);
    await answerAll("get", "/stock/ingredients/p/components", []);
    search("farine");
    expect(screen.queryByText("+ Lait")).toBeNull();
    fireEvent.click(screen.getByText("+ Farine"));
    fireEvent.change(screen.getByLabelText("Quantité de Farine"), { target: { value: "250" } });
    fireEvent.click(screen.getByLabelText("Ajouter"));
    await answerAll("post", "/stock/ingredients/p/components", {});
    await answerAll("get", "/stock/ingredients/p/components", [
      {
        componentIngredientId: "id-Farine",
        componentIngredient: { name: "Farine" },
        quantity: 250,
        unit: "g",
      },
    ]);
    await screen.findByText("+ Lait");
    expect(screen.queryByPlaceholderText("Rechercher un ingrédient…")).toBeNull();
    expect(screen.getAllByText(/^\+ /u).map((n) => n.textContent)).toHaveLength(6);
  });
});

describe("the recipe editor", () => {
  const ingredients: Ingredient[] = [
    { id: "a", name: "Farine", unitFamily: "MASS" },
    { id: "b", name: "Lait", unitFamily: "VOLUME" },
  ];

  it("starts afresh for a new target and drops the late lines of the previous one", async () => {
    const { rerender } = render(
      <RecipeLines
        target={{ kind: "item", id: "m1", name: "Sucre" }}
        ingredients={ingredients}
        units={UNITS}
      />,
    );
    fireEvent.click(await screen.findByText("+ Farine"));
    await flush();
    expect(screen.getByPlaceholderText("Quantité")).toBeTruthy();
    rerender(
      <RecipeLines
        target={{ kind: "option", id: "o1", name: "Sarrasin" }}
        ingredients={ingredients}
        units={UNITS}
      />,
    );
    expect(screen.queryByPlaceholderText("Quantité")).toBeNull();
    expect(sent("get", "/stock/modifier-options/o1/ingredients")).toHaveLength(1);
    await answerAll("get", "/stock/modifier-options/o1/ingredients", []);
    await answerAll("get", "/stock/menu-items/m1/ingredients", [
      { ingredientId: "a", ingredient: { name: "Farine" }, quantity: 250, unit: "g" },
    ]);
    expect(screen.getByText('Aucun ingrédient lié pour "Sarrasin".')).toBeTruthy();
    expect(screen.queryByText(/boisson en canette/u)).toBeNull();
  });

  it("adds a line in the first unit of its family and offers the ingredient no more", async () => {
    const changed = vi.fn();
    render(
      <RecipeLines
        target={{ kind: "item", id: "m1", name: "Sucre" }}
        ingredients={ingredients}
        units={UNITS}
        onChanged={changed}
      />,
    );
    await answerAll("get", "/stock/menu-items/m1/ingredients", []);
    fireEvent.click(screen.getByText("+ Farine"));
    fireEvent.change(screen.getByPlaceholderText("Quantité"), { target: { value: "0" } });
    await act(async () => fireEvent.click(screen.getByLabelText("Ajouter")));
    expect(getCurrent()?.message).toBe("Saisissez une quantité positive.");
    act(() => dismissAlert());
    fireEvent.change(screen.getByPlaceholderText("Quantité"), { target: { value: "250" } });
    fireEvent.click(screen.getByLabelText("Ajouter"));
    await flush();
    expect(sent("post", "/stock/menu-items/m1/ingredients")[0]?.arg).toEqual({
      ingredientId: "a",
      quantity: 250,
      unit: "g",
    });
    await answerAll("post", "/stock/menu-items/m1/ingredients", {});
    await answerAll("get", "/stock/menu-items/m1/ingredients", [
      { ingredientId: "a", ingredient: { name: "Farine" }, quantity: 250, unit: "g" },
    ]);
    expect(await screen.findByText("Farine — 250 g")).toBeTruthy();
    expect(screen.queryByText("+ Farine")).toBeNull();
    expect(changed).toHaveBeenCalledTimes(1);
  });
});

describe("a line on its way is shown by its editor opened again", () => {
  const pate: Ingredient = { id: "p", name: "Pâte", unitFamily: "VOLUME" };
  const farine: Ingredient = { id: "f", name: "Farine", unitFamily: "MASS" };
  it.each([
    {
      what: "a recipe line",
      editor: () => (
        <RecipeLines
          target={{ kind: "item", id: "m1", name: "Sucre" }}
          ingredients={[farine]}
          units={UNITS}
        />
      ),
      lines: "/stock/menu-items/m1/ingredients",
    },
    {
      what: "a component",
      editor: () => (
        <IngredientComponents parentIngredient={pate} ingredients={[pate, farine]} units={UNITS} />
      ),
      lines: "/stock/ingredients/p/components",
    },
  ])("$what: shown as sent and busy after a remount, sent once, its box gone once recorded", async (row) => {
    const { rerender } = render(row.editor());
    await answerAll("get", row.lines, []);
    fireEvent.click(screen.getByText("+ Farine"));
    fireEvent.change(screen.getByLabelText("Quantité de Farine"), { target: { value: "2,5" } });
    fireEvent.click(screen.getByText("kg"));
    fireEvent.click(screen.getByLabelText("Ajouter"));
    await flush();
    expect(sent("post", row.lines)).toHaveLength(1);

    // The sheet holding the editor closed and opened again, in the same session.
    rerender(<div />);
    rerender(row.editor());
    expect((screen.getByLabelText("Quantité de Farine") as HTMLInputElement).value).toBe("2,5");
    expect(screen.getByRole("radio", { name: "kg" }).getAttribute("aria-checked")).toBe("true");
    const addButton = screen.getByLabelText("Ajouter");
    expect(addButton.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(addButton);
    await flush();
    expect(sent("post", row.lines)).toHaveLength(1);
    expect(sent("post", row.lines)[0]?.arg).toMatchObject({ quantity: 2.5, unit: "kg" });

    await act(async () => sent("post", row.lines)[0]?.answer({}));
    await waitFor(() => expect(screen.queryByLabelText("Quantité de Farine")).toBeNull());
  });
});

describe("the composition editor", () => {
  const pate: Ingredient = { id: "p", name: "Pâte", unitFamily: "VOLUME" };
  const all: Ingredient[] = [pate, { id: "f", name: "Farine", unitFamily: "MASS" }];

  it("refuses an empty batch before anything is sent, and shows the back-end's refusal of a cycle", async () => {
    render(<IngredientComponents parentIngredient={pate} ingredients={all} units={UNITS} />);
    await answerAll("get", "/stock/ingredients/p/components", []);
    expect(
      await screen.findByText(
        'Aucune recette définie — "Pâte" est traité comme un ingrédient brut classique.',
      ),
    ).toBeTruthy();
    expect(screen.queryByText("+ Pâte")).toBeNull();
    fireEvent.click(screen.getByText("+ Farine"));
    fireEvent.change(screen.getByLabelText("Quantité produite"), { target: { value: "0" } });
    fireEvent.change(screen.getByLabelText("Quantité de Farine"), { target: { value: "250" } });
    await act(async () => fireEvent.click(screen.getByLabelText("Ajouter")));
    expect(getCurrent()?.message).toBe("La quantité de référence doit être positive.");
    expect(sent("post")).toHaveLength(0);
    act(() => dismissAlert());

    fireEvent.change(screen.getByLabelText("Quantité produite"), { target: { value: "1" } });
    fireEvent.click(screen.getByText("l"));
    fireEvent.click(screen.getByLabelText("Ajouter"));
    await flush();
    expect(sent("post", "/stock/ingredients/p/components")[0]?.arg).toEqual({
      componentIngredientId: "f",
      perQuantity: 1,
      perUnit: "l",
      quantity: 250,
      unit: "g",
    });
    await act(async () =>
      sent("post", "/stock/ingredients/p/components")[0]?.fail(
        "Composition circulaire : Pâte entre déjà dans la composition de Farine",
      ),
    );
    expect(getCurrent()).toMatchObject({
      title: "Erreur",
      message: "Composition circulaire : Pâte entre déjà dans la composition de Farine",
    });
  });
});
