/**
 * The checkout of a sale: cash and its change, the tickets printed, take-away and split payments, a
 * failed creation sent again with its key, and the sheet closed.
 */
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { formatMoney } from "@/models/cart";
import { SALE_UNANSWERED } from "@/models/checkout";
import { api } from "@/services/api/api";
import { heldReplies, ok, type Reply, refused, timedOut } from "@/test/apiRoutes";
import { drawnDuring } from "@/test/drawnComponents";
import { Alert, dismissAlert, getCurrent } from "@/utils/Alert";
import {
  baseRoute,
  cartBar,
  MENU,
  norm,
  ORDER,
  orderPosts,
  pickComplete,
  printed,
  renderTill,
  server,
  stubPosServer,
  tap,
  unstubPosServer,
} from "./posTestKit";

beforeEach(stubPosServer);
afterEach(unstubPosServer);

describe("checkout", () => {
  it("a cash sale with change sends the order with a key, prints, and shows the confirmation", async () => {
    await renderTill();
    await tap("Coca 33 cl");
    await pickComplete("Sarrasin");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    await act(async () => fireEvent.change(sheet.getByLabelText("Reçu"), { target: { value: "20 000" } }));
    expect(sheet.getByText(norm(`Rendu : ${formatMoney(4500)}`))).toBeTruthy();
    await act(async () => fireEvent.click(sheet.getByText(norm(`Valider — ${formatMoney(15500)}`))));

    const [[, body, options]] = orderPosts();
    expect(body).toMatchObject({
      type: "ON_SITE",
      paymentMethod: "CASH",
      paymentStatus: "PAID",
      customerName: "Client",
      customerPhone: "-",
      total: 15500,
      storeId: "s1",
      shiftId: "sh1",
      deviceId: "d1",
      items: [
        { menuItemId: "i-coca", price: 3000, quantity: 1, options: [], subtotal: 3000 },
        {
          menuItemId: "i-comp",
          price: 12500,
          quantity: 1,
          options: [{ id: "o-sar", name: "Sarrasin", priceAdjustment: 500 }],
          subtotal: 12500,
        },
      ],
    });
    expect((options as { headers: Record<string, string> }).headers["Idempotency-Key"]).toMatch(/^sale-/);
    expect(printed.calls).toEqual([{ reference: "CMD-0042", overrides: { printKitchen: true } }]);
    expect(screen.queryByTestId("checkout")).toBeNull();
    expect(screen.queryByTestId("cart-bar")).toBeNull();
    expect(screen.getByTestId("sale-reference").textContent).toBe("CMD-0042");

    await tap("🖨 Reçu");
    await tap("🍳 Cuisine");
    await tap("🖨 Reçu");
    expect(printed.calls.slice(1).map((c) => c.overrides)).toEqual([
      { printReceipt: true, enabled: true },
      { printKitchen: true, printReceipt: false, enabled: true },
      { printReceipt: true, enabled: true },
    ]);
    await tap("Nouvelle vente");
    expect(screen.queryByTestId("sale-confirm")).toBeNull();
  });

  it("a print failure known at once is read before the confirmation, which then takes the focus", async () => {
    printed.onPrint = () => Alert.alert("Impression", "Commande enregistrée.\nReçu : imprimante introuvable");
    await renderTill();
    await tap("Coca 33 cl");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(getCurrent()?.title).toBe("Impression");
    expect(screen.queryByTestId("sale-confirm")).toBeNull();
    await act(async () => dismissAlert());
    expect(screen.getByTestId("sale-reference").textContent).toBe("CMD-0042");
    await waitFor(() => expect(document.activeElement?.textContent).toBe("Nouvelle vente"));
  });

  it("refuses short or unreadable cash before sending anything", async () => {
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    for (const [typed, shown] of [
      ["8000", formatMoney(8000)],
      ["huit mille", "huit mille"],
    ]) {
      await act(async () => fireEvent.change(sheet.getByLabelText("Reçu"), { target: { value: typed } }));
      await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
      expect(getCurrent()).toMatchObject({
        title: "Montant insuffisant",
        message: `Le montant reçu (${shown}) est inférieur au total (${formatMoney(9000)}).`,
      });
      act(() => dismissAlert());
    }
    expect(orderPosts()).toEqual([]);
  });

  it('Enter in "Reçu" validates as the button does; the next sale starts in the search field', async () => {
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const received = within(screen.getByTestId("checkout")).getByLabelText("Reçu");
    for (const [typed, sent] of [
      ["8000", 0],
      ["10 000", 1],
    ] as const) {
      await act(async () => fireEvent.change(received, { target: { value: typed } }));
      await act(async () => fireEvent.keyDown(received, { key: "Enter" }));
      expect(orderPosts()).toHaveLength(sent);
      if (sent === 0) {
        expect(getCurrent()?.title).toBe("Montant insuffisant");
        act(() => dismissAlert());
      }
    }
    expect(screen.getByTestId("sale-reference").textContent).toBe("CMD-0042");
    await tap("Nouvelle vente");
    expect(document.activeElement).toBe(screen.getByLabelText("Rechercher un article"));
  });

  it("a take-away deferred sale adds packaging, prints the kitchen ticket alone", async () => {
    await renderTill();
    await tap("Fromage");
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    await act(async () => fireEvent.click(sheet.getByText("🥡 À emporter")));
    expect(sheet.getByText("Emballage")).toBeTruthy();
    expect(sheet.getByText(norm(formatMoney(1000)))).toBeTruthy();
    await act(async () => fireEvent.click(sheet.getByText("Payer plus tard")));
    expect(sheet.queryByText("Partagé")).toBeNull();
    expect(sheet.queryByText("Espèces")).toBeNull();
    await act(async () =>
      fireEvent.click(sheet.getByText(norm(`Enregistrer (non payée) — ${formatMoney(19000)}`))),
    );
    const [[, body]] = orderPosts();
    expect(body).toMatchObject({ type: "TAKEAWAY", paymentStatus: "UNPAID", total: 19000 });
    expect(body).not.toHaveProperty("paymentMethod");
    expect(printed.calls).toEqual([
      { reference: "CMD-0042", overrides: { printKitchen: true, printReceipt: false } },
    ]);
  });

  it("the split editor fills the second line, shows its badge and sends the parts in editor order", async () => {
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    await act(async () => fireEvent.click(sheet.getByText("Partagé")));
    await act(async () =>
      fireEvent.change(sheet.getByLabelText("Montant 1"), { target: { value: "6 000" } }),
    );
    expect((sheet.getByLabelText("Montant 2") as HTMLInputElement).value).toBe("3000");
    expect(sheet.getByText(norm(`✓ Total : ${formatMoney(9000)}`))).toBeTruthy();
    await act(async () => fireEvent.change(sheet.getByLabelText("Montant 2"), { target: { value: "1000" } }));
    expect(sheet.getByText(norm(`Restant : ${formatMoney(2000)}`))).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(getCurrent()?.title).toBe("Montant invalide");
    act(() => dismissAlert());
    await act(async () => fireEvent.change(sheet.getByLabelText("Montant 2"), { target: { value: "3000" } }));
    await act(async () => fireEvent.click(sheet.getByLabelText("Carte 1")));
    await act(async () => fireEvent.click(sheet.getByLabelText("Orange Money 2")));
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    const [[, body]] = orderPosts();
    expect(body).toMatchObject({
      paymentStatus: "PAID",
      payments: [
        { method: "CARD", amount: 6000 },
        { method: "ORANGE_MONEY", amount: 3000 },
      ],
    });
    expect(body).not.toHaveProperty("paymentMethod");
  });

  it("a failed creation keeps the sheet; the retry sends the same key; ✕ and Escape wait for the answer", async () => {
    await renderTill();
    await tap("Coca 33 cl");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    server.route = (method, path) =>
      method === "post" && path === "/orders" ? refused("Stock épuisé", 400) : ok(MENU);
    fireEvent.change(screen.getByLabelText("Nom client (optionnel)"), { target: { value: "Rivo" } });
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(getCurrent()).toMatchObject({
      title: "Erreur",
      message: "Erreur lors de la création de la commande : Stock épuisé",
    });
    act(() => dismissAlert());
    expect((screen.getByLabelText("Nom client (optionnel)") as HTMLInputElement).value).toBe("Rivo");

    let answer: (reply: Reply) => void = () => {};
    vi.mocked(api.post).mockImplementation(
      (() => new Promise((resolve) => (answer = resolve as (reply: Reply) => void))) as never,
    );
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    await act(async () => fireEvent.click(screen.getByLabelText("Fermer la fenêtre")));
    await act(async () => fireEvent.keyDown(document, { key: "Escape" }));
    expect(screen.getByTestId("checkout")).toBeTruthy();
    const [first, second, ...more] = vi.mocked(api.post).mock.calls.filter(([path]) => path === "/orders");
    expect(more).toEqual([]);
    const key = (call: unknown[]) =>
      (call[2] as { headers: Record<string, string> }).headers["Idempotency-Key"];
    expect(key(second)).toBe(key(first));
    await act(async () => answer(ok(ORDER)));
    await waitFor(() => expect(screen.queryByTestId("checkout")).toBeNull());
    expect(screen.getByTestId("sale-reference").textContent).toBe("CMD-0042");
  });

  it("closing the sheet keeps the cart and a new opening starts afresh", async () => {
    await renderTill();
    await tap("Coca 33 cl");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    fireEvent.change(screen.getByLabelText("Nom client (optionnel)"), { target: { value: "Rivo" } });
    await act(async () => fireEvent.keyDown(document, { key: "Escape" }));
    expect(screen.queryByTestId("checkout")).toBeNull();
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    expect((screen.getByLabelText("Nom client (optionnel)") as HTMLInputElement).value).toBe("");
    expect(orderPosts()).toEqual([]);
  });
});

describe("typing in the checkout", () => {
  // The texts are the sheet's draft and the card field's: a key draws no part of the sheet, not
  // even the input (its text is the page's own). In "Reçu", the change due alone, and only when its
  // figure changes (below the total there is none).
  const CHANGE_DUE = ["ChangeDue", "Text", "LocaleProvider"];
  it.each([
    { field: "Carte fidélité", typed: "kr", shown: "KR", drawn: [] },
    { field: "Nom client (optionnel)", typed: "Ra", drawn: [] },
    { field: "Téléphone client", typed: "034", drawn: [] },
    { field: "Commentaire (optionnel)", typed: "s", drawn: [] },
    { field: "Reçu", typed: "8000", drawn: [] },
    { field: "Reçu", typed: "10 000", drawn: CHANGE_DUE },
  ])("a key typed in the checkout's $field ($typed) draws $drawn", async ({ field, typed, shown, drawn }) => {
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const input = screen.getByLabelText(field) as HTMLInputElement;
    const seen = drawnDuring(() => fireEvent.change(input, { target: { value: typed } }));
    expect(input.value).toBe(shown ?? typed);
    expect([...seen.keys()].sort()).toEqual([...drawn].sort());
  });

  it.each([
    { late: "refused", answer: refused("Stock épuisé", 400), told: "Erreur" },
    { late: "lost", answer: timedOut, told: SALE_UNANSWERED.title },
  ])(
    "the sale sends the texts of its press; what is typed while it is sent stays when its late answer is $late",
    async ({ answer, told }) => {
      const held = heldReplies();
      await renderTill();
      await tap("Fromage");
      await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
      const sheet = within(screen.getByTestId("checkout"));
      const type = (label: string, value: string) =>
        act(async () => fireEvent.change(sheet.getByLabelText(label), { target: { value } }));
      const shown = () =>
        ["Nom client (optionnel)", "Téléphone client", "Commentaire (optionnel)", "Reçu"].map(
          (label) => (sheet.getByLabelText(label) as HTMLInputElement).value,
        );
      await type("Nom client (optionnel)", "Rivo");
      await type("Téléphone client", "034 12 345 67");
      await type("Commentaire (optionnel)", "sans sucre");
      await type("Reçu", "9 500,5");
      server.route = (method, path, arg) =>
        method === "post" && path === "/orders" ? held.hold("sale") : baseRoute(method, path, arg);
      await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
      await type("Reçu", "20 000");
      await type("Commentaire (optionnel)", "sans sucre, bien chaud");

      await held.release("sale", answer);
      expect(getCurrent()?.title).toBe(told);
      act(() => dismissAlert());
      expect(shown()).toEqual(["Rivo", "034 12 345 67", "sans sucre, bien chaud", "20 000"]);
      expect(sheet.getByText(norm(`Rendu : ${formatMoney(11000)}`))).toBeTruthy();
      const [[, body], ...more] = orderPosts();
      expect(more).toEqual([]);
      expect(body).toMatchObject({
        paymentMethod: "CASH",
        customerName: "Rivo",
        customerPhone: "034 12 345 67",
        notes: "sans sucre",
        total: 9000,
      });
    },
  );
});
