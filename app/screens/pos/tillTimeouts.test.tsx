/**
 * The till's writes whose answers were lost to the time-out, then pressed again: each is read back or
 * sent again with the same key, and recorded once.
 */
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AlertHost } from "@/components/AlertHost";
import { LOST_KEYED_TEXT } from "@/hooks/useAction";
import { SHIFT_LET_GO_TITLE, shiftLetGoMessage } from "@/models/shift";
import { keysPostedTo, ok, type Reply, type Route, refused, result, timedOut } from "@/test/apiRoutes";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { loadString, StorageKeys } from "@/utils/storage";
import { ServerTestRoot } from "../orders/testRoot";
import {
  cartBar,
  ORDER,
  orderPosts,
  POSScreen,
  PosProvider,
  printed,
  printedItems,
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

describe("answers lost to the time-out, then pressed again", () => {
  /** The first answer of `path` is lost; every later one is `reply`. */
  const lostOnce = (path: string, reply: (arg: unknown) => Reply, base: Route): Route => {
    let lost = false;
    return (method, p, arg) => {
      if (method === "post" && p === path) {
        if (!lost) {
          lost = true;
          return timedOut;
        }
        return reply(arg);
      }
      return base(method, p, arg);
    };
  };
  /** The lost answer is told naming its write, and that it may be recorded. */
  const expectTimeoutText = (write: string) => {
    expect(getCurrent()).toMatchObject({
      title: "Connexion perdue",
      message: `${write} : ${LOST_KEYED_TEXT}`,
    });
    expect(document.body.textContent).not.toContain("TIMEOUT_ERROR");
  };
  /** The write went out twice, both times with the one key of its intent. */
  const expectSentTwiceWithOneKey = (path: string, kind: string) => {
    const [first, second, ...more] = keysPostedTo(path);
    expect(more).toEqual([]);
    expect(first).toMatch(new RegExp(`^${kind}-`));
    expect(second).toBe(first);
  };
  /** Opens the till's movement sheet from `button`, fills it and saves. */
  const sendMovement = async (button: "↓ Entrée" | "↑ Sortie", amount: string, reason: string) => {
    await renderTill();
    await tap(button);
    const sheet = within(screen.getByTestId("cash-movement"));
    fireEvent.change(sheet.getByLabelText("Montant (Ar)"), { target: { value: amount } });
    fireEvent.change(sheet.getByLabelText("Motif"), { target: { value: reason } });
    const save = button === "↓ Entrée" ? "Enregistrer l'entrée" : "Enregistrer la sortie";
    await act(async () => fireEvent.click(sheet.getByText(save)));
    return sheet;
  };
  const customerCard = (id: string, cardCode: string, stamps: number, fullName: string) => ({
    id,
    cardCode,
    status: "ASSIGNED",
    currentStampCount: stamps,
    customer: { fullName },
  });

  it("an append: its lines stay locked, the retry sends them alone with the same key, the kitchen gets them once", async () => {
    const open = { id: "o7", reference: "CMD-0007", customerName: "Table 3", total: 0, status: "PENDING" };
    const created = { id: "n1", name: "Fromage", menuItemId: "i-fro", price: 9000, quantity: 1, options: [] };
    const base = server.route;
    server.route = lostOnce(
      "/orders/o7/items",
      () => ({ ...ok(null), data: { data: { ...open, items: [created] }, appendedItemIds: ["n1"] } }),
      (method, path, arg) =>
        method === "get" && path === "/orders/o7" ? ok({ ...open, items: [] }) : base(method, path, arg),
    );
    render(
      <ServerTestRoot>
        <PosProvider>
          <POSScreen targetOrderId="o7" />
          <AlertHost />
        </PosProvider>
      </ServerTestRoot>,
    );
    await screen.findByText("🧾 Ajout à la commande CMD-0007 · Table 3");
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-append")));
    expectTimeoutText("Ajout d'articles à la commande CMD-0007");
    act(() => dismissAlert());
    // The lines sent may be on the order: they cannot change until the append is answered.
    const minus = screen.getByLabelText("Retirer Fromage");
    expect(minus.getAttribute("aria-disabled")).toBe("true");
    expect(cartBar().getByText("Envoi à la commande à confirmer")).toBeTruthy();
    await act(async () => fireEvent.click(minus));
    expect(cartBar().getByText("1× Fromage")).toBeTruthy();
    await tap("Coca 33 cl");

    await act(async () => fireEvent.click(screen.getByTestId("cart-append")));
    const posts = server.requests.filter((r) => r.path === "/orders/o7/items");
    expect(
      posts.map((r) => (r.arg as { items: { menuItemId: string }[] }).items.map((i) => i.menuItemId)),
    ).toEqual([["i-fro"], ["i-fro"]]);
    const [first, second] = keysPostedTo("/orders/o7/items");
    expect(first).toMatch(/^order-append-/);
    expect(second).toBe(first);
    expect(getCurrent()?.title).toBe("Articles ajoutés");
    act(() => dismissAlert());
    await waitFor(() => expect(printedItems).toEqual([["Fromage"]]));
    // What was tapped meanwhile stays for the next press, which is a new intent.
    expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
    expect(cartBar().queryByText("1× Fromage")).toBeNull();
    await act(async () => fireEvent.click(screen.getByTestId("cart-append")));
    expect(keysPostedTo("/orders/o7/items")[2]).not.toBe(first);
  });

  it("a cash movement: the sheet stays, the retry sends the same key once, then closes", async () => {
    server.route = lostOnce("/shifts/sh1/movements", () => ok({ id: "m1" }), server.route);
    const sheet = await sendMovement("↓ Entrée", "20 000", "monnaie");
    expectTimeoutText("Mouvement de caisse");
    act(() => dismissAlert());
    expect(screen.getByTestId("cash-movement")).toBeTruthy();
    await act(async () => fireEvent.click(sheet.getByText("Enregistrer l'entrée")));
    expectSentTwiceWithOneKey("/shifts/sh1/movements", "shift-movement");
    await waitFor(() => expect(screen.queryByTestId("cash-movement")).toBeNull());
  });

  it("a cash movement refused as the shift closed elsewhere lets the shift go, as a sale does", async () => {
    const refusal = "Cette période de travail est fermée";
    const base = server.route;
    server.route = (method, path, arg) =>
      method === "post" && path === "/shifts/sh1/movements" ? refused(refusal) : base(method, path, arg);
    await sendMovement("↑ Sortie", "500", "fournisseur");
    expect(getCurrent()).toMatchObject({ title: SHIFT_LET_GO_TITLE, message: shiftLetGoMessage(refusal) });
    expect(loadString(StorageKeys.posActiveShift)).toBe("");
    expect(screen.queryByTestId("cash-movement")).toBeNull();
  });

  it("an automatic gift: the step stays, the retry validates with the same key and finishes the sale once", async () => {
    session.loyaltyAutoEnabled = true;
    const card = { id: "k1", cardCode: "KR-ABC", status: "ASSIGNED", currentStampCount: 10 };
    const base = server.route;
    server.route = lostOnce(
      "/loyalty/cards/k1/rewards/validate",
      () => result(card),
      (method, path, arg) =>
        path === "/loyalty/cards/find-or-create" ? result({ card, created: false }) : base(method, path, arg),
    );
    const step = await sellToLoyaltyStep();
    await act(async () => fireEvent.click(step.getByText("Valider le cadeau")));
    expectTimeoutText("Validation du cadeau fidélité de la commande CMD-0042");
    act(() => dismissAlert());
    expect(printed.calls).toEqual([]);
    await act(async () => fireEvent.click(step.getByText("Valider le cadeau")));
    expectSentTwiceWithOneKey("/loyalty/cards/k1/rewards/validate", "order-gift");
    await waitFor(() => expect(screen.getAllByTestId("sale-confirm")).toHaveLength(1));
    expect(printed.calls).toHaveLength(1);
  });

  it.each<[string, "Valider" | "✕", boolean, number, boolean]>([
    ["Valider again finds the sale recorded: it is finished, never sent twice", "Valider", true, 1, true],
    ["Valider again finds no sale: it is sent again with the same key", "Valider", false, 2, true],
    ["closing the sheet finds the sale recorded: it is finished with its tickets", "✕", true, 1, true],
    ["closing the sheet finds no sale: the sheet closes, the cart stays", "✕", false, 1, false],
  ])("a sale whose answer was lost: %s", async (_name, press, recorded, posts, confirmed) => {
    const base = server.route;
    server.route = lostOnce(
      "/orders",
      () => ok(ORDER),
      (method, path, arg) =>
        method === "get" && path.startsWith("/intents/")
          ? ok(recorded ? { state: "recorded", status: 201, answer: { data: ORDER } } : { state: "unseen" })
          : base(method, path, arg),
    );
    await renderTill();
    await tap("Coca 33 cl");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(getCurrent()).toMatchObject({ title: "Vente peut-être enregistrée" });
    expect(getCurrent()?.message).toContain("la vente a peut-être été enregistrée");
    act(() => dismissAlert());
    expect(screen.getByTestId("checkout-unanswered")).toBeTruthy();
    expect(printed.calls).toEqual([]);

    if (press === "Valider") await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    else await act(async () => fireEvent.click(screen.getByLabelText("Fermer la fenêtre")));
    await waitFor(() => expect(server.requests.some((r) => r.path.startsWith("/intents/"))).toBe(true));
    const [read] = server.requests.filter((r) => r.path.startsWith("/intents/"));
    const [first, ...others] = keysPostedTo("/orders");
    expect(read.path).toBe(`/intents/${encodeURIComponent(first)}`);
    // The read by key comes before anything else is sent; a sale sent again keeps its key.
    const sale = server.requests.filter((r) => r.path === "/orders" || r === read).map((r) => r.method);
    expect(sale).toEqual(posts === 2 ? ["post", "get", "post"] : ["post", "get"]);
    expect(others).toEqual(posts === 2 ? [first] : []);
    await waitFor(() => expect(screen.queryByTestId("checkout")).toBeNull());
    if (confirmed) {
      expect(screen.getByTestId("sale-reference").textContent).toBe("CMD-0042");
      expect(printed.calls).toEqual([{ reference: "CMD-0042", overrides: { printKitchen: true } }]);
      expect(screen.queryByTestId("cart-bar")).toBeNull();
    } else {
      expect(printed.calls).toEqual([]);
      expect(cartBar().getByText("1× Coca 33 cl")).toBeTruthy();
    }
  });

  it("a manual gift whose answer was lost is asked again with the same key, then marks the order", async () => {
    const card = customerCard("k2", "KR-GIFT", 10, "Hery");
    const base = server.route;
    server.route = lostOnce(
      "/loyalty/cards/k2/rewards/validate",
      () => result(card),
      (method, path, arg) => {
        if (path === "/loyalty/cards/code/KR-GIFT") return result(card);
        if (method === "patch" && path === "/orders/ord1/notes") return ok({ ...ORDER, ...(arg as object) });
        if (method === "post" && path === "/loyalty/cards/k2/purchases") return result(card);
        return base(method, path, arg);
      },
    );
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    fireEvent.change(screen.getByLabelText("Carte fidélité"), { target: { value: "KR-GIFT" } });
    await act(async () => fireEvent.click(screen.getByText("Chercher")));
    fireEvent.click(within(await screen.findByTestId("loyalty-card-found")).getByText("Valider le cadeau"));
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    expect(getCurrent()?.message).toContain("le cadeau a peut-être été validé");
    expect(screen.queryByTestId("sale-confirm")).toBeNull();
    await act(async () => dismissAlert(getCurrent()?.buttons.find((b) => b.text === "Réessayer")));
    await waitFor(() => expect(screen.getByTestId("sale-confirm")).toBeTruthy());
    expectSentTwiceWithOneKey("/loyalty/cards/k2/rewards/validate", "sale-gift");
    expect(printedNotes).toEqual(["🎁 Cadeau fidélité offert"]);
  });

  it("Enter in the card code field searches, as a scanner ends its code", async () => {
    const card = customerCard("k3", "KR-SCAN", 2, "Soa");
    const base = server.route;
    server.route = (method, path, arg) =>
      path === "/loyalty/cards/code/KR-SCAN" ? result(card) : base(method, path, arg);
    await renderTill();
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const field = screen.getByLabelText("Carte fidélité");
    fireEvent.change(field, { target: { value: "kr-scan" } });
    await act(async () => fireEvent.keyDown(field, { key: "Enter" }));
    const found = within(await screen.findByTestId("loyalty-card-found"));
    expect(found.getByText("Soa")).toBeTruthy();
    expect(orderPosts()).toEqual([]);
  });
});
