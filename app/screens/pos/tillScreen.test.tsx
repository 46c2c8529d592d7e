/**
 * The till screen: the store's menu, its search and its picker, loads answered late or failed, and
 * the cash movements and the closing of the shift.
 */
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { formatMoney } from "@/models/cart";
import { api } from "@/services/api/api";
import { ok, type Reply, refused } from "@/test/apiRoutes";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { ServerTestRoot } from "../orders/testRoot";
import {
  cartBar,
  MENU,
  POSScreen,
  PosProvider,
  renderTill,
  server,
  stubPosServer,
  tap,
  unstubPosServer,
} from "./posTestKit";

beforeEach(stubPosServer);
afterEach(unstubPosServer);

describe("till screen", () => {
  it("shows the store's shown categories, searches across chips and fills the cart", async () => {
    await renderTill();
    expect(screen.getByText("Caisse comptoir")).toBeTruthy();
    expect(screen.queryByText("Menu de Noël")).toBeNull();
    expect(screen.queryByText("Vider")).toBeNull();

    await tap("Boissons");
    expect(screen.queryByText("Fromage")).toBeNull();
    fireEvent.change(screen.getByLabelText("Rechercher un article"), { target: { value: "FRO" } });
    expect(screen.getByText("Fromage")).toBeTruthy();
    expect(screen.queryByText("Coca 33 cl")).toBeNull();
    await tap("✕");
    expect(screen.getByText("Coca 33 cl")).toBeTruthy();

    await tap("Coca 33 cl");
    await tap("Coca 33 cl");
    expect(cartBar().getByText("2× Coca 33 cl")).toBeTruthy();
    expect(screen.getByText("2 articles")).toBeTruthy();
    const header = screen.getAllByRole("button").map((b) => b.textContent);
    expect(["Vider", "↻", "🧾 Commande", "↓ Entrée"].map((label) => header.indexOf(label))).toEqual(
      [0, 1, 2, 3].map((n) => header.indexOf("Vider") + n),
    );
    await act(async () => fireEvent.click(screen.getByLabelText("Retirer Coca 33 cl")));
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
    await tap("Vider");
    expect(screen.queryByTestId("cart-bar")).toBeNull();
  });

  it("the picker refuses an empty required group, then adds the item with its option", async () => {
    await renderTill();
    await tap("Complète");
    const picker = within(screen.getByTestId("modifier-picker"));
    expect(picker.getByText("Requis")).toBeTruthy();
    expect(picker.getByText(`+${formatMoney(500)}`)).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTestId("picker-add")));
    expect(getCurrent()).toMatchObject({
      title: "Sélection requise",
      message: 'Veuillez choisir une option pour "Galette"',
    });
    act(() => dismissAlert());
    await act(async () => fireEvent.click(picker.getByText("Froment")));
    await act(async () => fireEvent.click(picker.getByText("Sarrasin")));
    expect(screen.getByTestId("picker-add").textContent).toBe(`Ajouter  ·  ${formatMoney(12500)}`);
    await act(async () => fireEvent.click(screen.getByTestId("picker-add")));
    expect(screen.queryByTestId("modifier-picker")).toBeNull();
    expect(cartBar().getByText("1× Complète")).toBeTruthy();
    expect(cartBar().getByText("Sarrasin")).toBeTruthy();
    expect(screen.getByTestId("cart-checkout").textContent).toBe(`1 articleEncaisser${formatMoney(12500)}`);
  });

  it("shows the grid loading, not an empty menu, until the store's menu arrives", async () => {
    let answer: (reply: Reply) => void = () => {};
    const fallback = server.route;
    server.route = (method, path, arg) =>
      path === "/stores/s1/menu"
        ? (new Promise((resolve) => (answer = resolve)) as unknown as Reply)
        : fallback(method, path, arg);
    render(
      <ServerTestRoot>
        <PosProvider>
          <POSScreen />
        </PosProvider>
      </ServerTestRoot>,
    );
    expect(await screen.findByText("Chargement du menu…")).toBeTruthy();
    expect(screen.getByRole("progressbar", { name: "Chargement du menu" })).toBeTruthy();
    expect(screen.queryByText("Aucun article disponible")).toBeNull();
    await act(async () => answer(ok(MENU)));
    expect(screen.getByText("Complète")).toBeTruthy();
    expect(screen.queryByText("Chargement du menu…")).toBeNull();
  });

  it("drops the answer of a superseded menu load and keeps the cart when a load fails", async () => {
    await renderTill();
    await tap("Coca 33 cl");
    const pending = new Map<string, (reply: Reply) => void>();
    vi.mocked(api.get).mockImplementation(
      ((path: string) =>
        new Promise((resolve) => pending.set(path, resolve as (reply: Reply) => void))) as never,
    );
    await act(async () => fireEvent.click(screen.getByLabelText("Recharger le menu")));
    expect(screen.getByLabelText("Recharger le menu").getAttribute("aria-disabled")).toBe("true");
    // The store changes while the reload runs: the late answer for the first store is dropped.
    await act(async () => fireEvent.click(screen.getByText("changer de magasin")));
    await act(async () => pending.get("/stores/s2/menu")?.(ok([MENU[1]])));
    await act(async () => pending.get("/stores/s1/menu")?.(ok(MENU)));
    expect(screen.queryByText("Complète")).toBeNull();
    expect(screen.getByText("Coca 33 cl", { selector: "div" })).toBeTruthy();

    await act(async () => fireEvent.click(screen.getByLabelText("Recharger le menu")));
    await act(async () => pending.get("/stores/s2/menu")?.(refused("boom", 500)));
    // The failed reload is told with "Réessayer", over the store's menu it keeps: never an empty grid.
    expect(screen.getByTestId("menu-grid-failure").textContent).toBe("⚠️ boomRéessayer");
    expect(screen.getByTestId("menu-grid-retry")).toBeTruthy();
    expect(screen.queryByText("Aucun article disponible")).toBeNull();
    expect(screen.getByText("Coca 33 cl", { selector: "div" })).toBeTruthy();
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
  });
});

describe("cash movements and closing", () => {
  it("records a movement read with blanks and a comma; a failure keeps the sheet", async () => {
    await renderTill();
    await tap("↑ Sortie");
    const sheet = within(screen.getByTestId("cash-movement"));
    expect(sheet.getByText("Enregistrer la sortie")).toBeTruthy();
    await act(async () => fireEvent.click(sheet.getByText("↓ Entrée")));
    fireEvent.change(sheet.getByLabelText("Montant (Ar)"), { target: { value: "1 500,5" } });
    await act(async () => fireEvent.click(sheet.getByText("Enregistrer l'entrée")));
    expect(getCurrent()).toMatchObject({ title: "Motif requis" });
    act(() => dismissAlert());
    fireEvent.change(sheet.getByLabelText("Motif"), { target: { value: " apport monnaie " } });
    server.route = () => refused("Période de travail fermée", 409);
    await act(async () => fireEvent.click(sheet.getByText("Enregistrer l'entrée")));
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: "Période de travail fermée" });
    act(() => dismissAlert());
    server.route = () => ok({ id: "m1" });
    await act(async () => fireEvent.click(sheet.getByText("Enregistrer l'entrée")));
    const posts = server.requests.filter((r) => r.path === "/shifts/sh1/movements");
    expect(posts.map((r) => r.arg)).toEqual([
      { type: "IN", amount: 1500.5, reason: "apport monnaie" },
      { type: "IN", amount: 1500.5, reason: "apport monnaie" },
    ]);
    await waitFor(() => expect(screen.queryByTestId("cash-movement")).toBeNull());
  });

  it("'Fermer' opens the shift closing and '← Retour' brings the same cart back", async () => {
    await renderTill();
    await tap("Coca 33 cl");
    await tap("Fermer");
    await screen.findByText("Fermeture de caisse");
    await tap("← Retour");
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
  });
});
