/**
 * The loyalty step of a sale: points asked for and recorded once, gifts, and the till without loyalty.
 */
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { SHIFT_LET_GO_TITLE, shiftLetGoMessage } from "@/models/shift";
import { CREATE_ORDER_ERROR } from "@/services/api/orderService";
import { ok, type Reply, refused, result } from "@/test/apiRoutes";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { loadString, loyaltyDoneKey, StorageKeys } from "@/utils/storage";
import {
  cartBar,
  MENU,
  ORDER,
  orderPosts,
  printed,
  printedNotes,
  renderTill,
  sellToLoyaltyStep,
  server,
  session,
  stubPosServer,
  tap,
  unstubPosServer,
} from "./posTestKit";

beforeEach(stubPosServer);
afterEach(unstubPosServer);

describe("checkout", () => {
  it("automatic loyalty: a paid sale with a phone asks for points, records them once and prints", async () => {
    session.loyaltyAutoEnabled = true;
    const card = {
      id: "k1",
      cardCode: "KR-ABC",
      status: "ASSIGNED",
      currentStampCount: 9,
      customer: { fullName: "Rivo" },
    };
    server.route = (method, path) => {
      if (path === "/stores/s1/menu") return ok(MENU);
      if (method === "post" && path === "/orders") return ok(ORDER);
      if (path === "/loyalty/cards/find-or-create") return result({ card, created: false });
      if (path === "/loyalty/cards/k1/purchases") return result(card);
      return ok(null);
    };
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    expect(sheet.getByText("Téléphone client (fidélité auto)")).toBeTruthy();
    fireEvent.change(sheet.getByLabelText("Nom client (optionnel)"), { target: { value: "Client" } });
    fireEvent.change(sheet.getByLabelText("Téléphone client"), { target: { value: " 034 11 222 33 " } });
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(orderPosts()[0][1]).toMatchObject({ customerPhone: "034 11 222 33" });
    const step = within(await screen.findByTestId("loyalty-step"));
    expect(step.getByText("Commande CMD-0042")).toBeTruthy();
    expect(step.getByText("✓ Carte trouvée")).toBeTruthy();
    // The typed "Client" gives way to the card's name; the settings' threshold of 10 applies.
    expect(step.getByText("Rivo · 9/10 tampon(s)")).toBeTruthy();
    expect(server.requests.find((r) => r.path === "/loyalty/cards/find-or-create")?.arg).toEqual({
      phoneNumber: "034 11 222 33",
      fullName: "Client",
    });
    expect(printed.calls).toEqual([]);
    // 9 stamps of 10: the stepper stops at the threshold.
    for (let i = 0; i < 12; i++) fireEvent.click(step.getByLabelText("Plus de points"));
    expect(step.getByTestId("loyalty-points").textContent).toBe("10");
    for (let i = 0; i < 8; i++) fireEvent.click(step.getByLabelText("Moins de points"));
    await act(async () => fireEvent.click(step.getByText("Confirmer les points")));
    const purchases = server.requests.filter((r) => r.path === "/loyalty/cards/k1/purchases");
    expect(purchases).toHaveLength(1);
    expect(purchases[0].arg).toEqual({ amount: 9000, points: 2, note: "CMD-0042", skipWhatsapp: false });
    expect(Object.keys(purchases[0].arg as object)).toEqual(["amount", "points", "note", "skipWhatsapp"]);
    expect(loadString(loyaltyDoneKey("ord1"))).toBe("done");
    expect(printed.calls).toEqual([{ reference: "CMD-0042", overrides: { printKitchen: true } }]);
    expect(screen.getByTestId("sale-confirm")).toBeTruthy();
  });

  it.each([
    { button: "Valider le cadeau", stamps: 10, path: "/loyalty/cards/k1/rewards/validate" },
    { button: "Confirmer les points", stamps: 3, path: "/loyalty/cards/k1/purchases" },
  ])("automatic loyalty: ✕ and Escape wait while $button runs; the sale finishes once", async (c) => {
    session.loyaltyAutoEnabled = true;
    const card = { id: "k1", cardCode: "KR-ABC", status: "ASSIGNED", currentStampCount: c.stamps };
    let answer: (reply: Reply) => void = () => {};
    server.route = (method, path) => {
      if (path === "/stores/s1/menu") return ok(MENU);
      if (method === "post" && path === "/orders") return ok(ORDER);
      if (path === "/loyalty/cards/find-or-create") return result({ card, created: false });
      if (path === c.path) return new Promise((resolve) => (answer = resolve)) as unknown as Reply;
      return ok(null);
    };
    const step = await sellToLoyaltyStep();
    await act(async () => fireEvent.click(step.getByText(c.button)));
    const close = screen.getByLabelText("Fermer la fenêtre");
    expect(close.getAttribute("aria-disabled")).toBe("true");
    await act(async () => fireEvent.click(close));
    await act(async () => fireEvent.keyDown(document, { key: "Escape" }));
    expect(screen.getByTestId("loyalty-step")).toBeTruthy();
    expect(printed.calls).toEqual([]);

    await act(async () => answer(result(card)));
    await waitFor(() => expect(screen.queryByTestId("checkout")).toBeNull());
    expect(printed.calls).toHaveLength(1);
    expect(screen.getAllByTestId("sale-confirm")).toHaveLength(1);
    await tap("Coca 33 cl");
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
  });

  it.each<[string, Reply, string | undefined]>([
    [
      "given by the card, marks the order and its tickets",
      result({ ok: true }),
      "sans oignon | 🎁 Cadeau fidélité offert",
    ],
    ["refused by the card, marks nothing", refused("Aucune récompense disponible", 409), "sans oignon"],
  ])(
    "manual card: the gift, validated only once the order exists, when %s",
    async (_name, validation, notes) => {
      const card = {
        id: "k2",
        cardCode: "KR-GIFT",
        status: "ASSIGNED",
        currentStampCount: 10,
        customer: { fullName: "Hery", phoneNumber: "+261340000002" },
      };
      let failCreation = true;
      server.route = (method, path, arg) => {
        if (path === "/stores/s1/menu") return ok(MENU);
        if (method === "post" && path === "/orders")
          return failCreation
            ? refused("Stock épuisé", 400)
            : ok({ ...ORDER, notes: (arg as { notes?: string }).notes });
        if (method === "patch" && path === "/orders/ord1/notes") return ok({ ...ORDER, ...(arg as object) });
        if (path === "/loyalty/cards/code/KR%2FGIFT") return result(card);
        if (path === "/loyalty/cards/k2/rewards/validate") return validation;
        return method === "post" && path.startsWith("/loyalty") ? result(card) : ok(null);
      };
      await renderTill();
      await tap("Fromage");
      await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
      const sheet = within(screen.getByTestId("checkout"));
      expect(sheet.getByText("Téléphone client (optionnel)")).toBeTruthy();
      fireEvent.change(sheet.getByLabelText("Commentaire (optionnel)"), {
        target: { value: " sans oignon " },
      });
      fireEvent.change(sheet.getByLabelText("Carte fidélité"), { target: { value: " kr/gift " } });
      await act(async () => fireEvent.click(sheet.getByText("Chercher")));
      const found = within(await screen.findByTestId("loyalty-card-found"));
      expect(found.getByText("🎁 Cadeau disponible")).toBeTruthy();
      fireEvent.click(found.getByText("Valider le cadeau"));
      // Chosen is not validated: the block says when it will be, and never "validé" before.
      expect(found.getByText("🎁 Cadeau choisi")).toBeTruthy();
      expect(found.getByText("Il sera validé à l'encaissement.")).toBeTruthy();
      expect(found.queryByText("✓ Cadeau validé")).toBeNull();
      const loyaltyPosts = () =>
        server.requests.filter((r) => r.method === "post" && r.path.startsWith("/loyalty"));

      // The creation fails: no gift is recorded for a sale that did not happen.
      await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
      act(() => dismissAlert());
      expect(loyaltyPosts()).toEqual([]);

      failCreation = false;
      await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
      // The order is created without the mark; it gets it only once the card has given the gift.
      expect(orderPosts().at(-1)?.[1]).toMatchObject({
        customerPhone: "+261340000002",
        notes: "sans oignon",
      });
      expect(loyaltyPosts().map((r) => [r.path, r.arg])).toEqual([
        ["/loyalty/cards/k2/rewards/validate", undefined],
        ["/loyalty/cards/k2/purchases", { amount: 9000, note: "Vente caisse CMD-0042", skipWhatsapp: true }],
      ]);
      const marks = server.requests.filter((r) => r.method === "patch").map((r) => [r.path, r.arg]);
      const given = notes?.includes("Cadeau") === true;
      expect(marks).toEqual(given ? [["/orders/ord1/notes", { notes }]] : []);
      expect(printedNotes).toEqual([notes]);
      if (!given) {
        // The refusal is the top layer: the confirmation waits until it is answered.
        expect(getCurrent()).toMatchObject({ title: "Fidélité", message: "Aucune récompense disponible" });
        expect(screen.queryByTestId("sale-confirm")).toBeNull();
        expect(screen.getByRole("alert").textContent).toContain("Aucune récompense disponible");
        await act(async () => dismissAlert());
      }
      expect(screen.getByTestId("sale-confirm")).toBeTruthy();
    },
  );

  it.each([
    ["lets the shift go", "La période de travail de cette caisse est fermée — rouvrez la caisse", true],
    ["lets the shift go", "La période de travail n'appartient pas à cette caisse", true],
    ["keeps the shift and the cart", "La période de travail appartient à un autre magasin", false],
    ["keeps the shift and the cart", "Stock épuisé pour Coca 33 cl", false],
  ])('a sale refused with "%2$s" %1$s', async (_name, refusal, letGo) => {
    await renderTill();
    await tap("Coca 33 cl");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const menu = server.route;
    server.route = (method, path, arg) =>
      method === "post" && path === "/orders" ? refused(refusal) : menu(method, path, arg);
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(printed.calls).toEqual([]);
    expect(JSON.parse(loadString(StorageKeys.posDevice) ?? "null")).toMatchObject({ id: "d1" });
    if (letGo) {
      expect(getCurrent()).toMatchObject({ title: SHIFT_LET_GO_TITLE, message: shiftLetGoMessage(refusal) });
      expect(screen.queryByTestId("checkout")).toBeNull();
      expect(loadString(StorageKeys.posActiveShift)).toBe("");
      return;
    }
    // Not about this till's shift: the back-end's reason is shown, the sheet, cart and shift stay.
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: `${CREATE_ORDER_ERROR} : ${refusal}` });
    act(() => dismissAlert());
    expect(screen.getByTestId("checkout")).toBeTruthy();
    expect(JSON.parse(loadString(StorageKeys.posActiveShift) ?? "null")).toMatchObject({ id: "sh1" });
    await act(async () => fireEvent.keyDown(document, { key: "Escape" }));
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
  });

  it("loyalty off: neither the card field nor the step", async () => {
    session.loyaltyOn = false;
    session.loyaltyAutoEnabled = true;
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    expect(sheet.getByText("Téléphone client (optionnel)")).toBeTruthy();
    expect(sheet.queryByText("Carte fidélité (optionnel)")).toBeNull();
    fireEvent.change(sheet.getByLabelText("Téléphone client"), { target: { value: "034 11 222 33" } });
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(screen.queryByTestId("loyalty-step")).toBeNull();
    expect(screen.getByTestId("sale-confirm")).toBeTruthy();
  });
});
