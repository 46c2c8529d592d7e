/**
 * The till with answers held back or lost: a late load lands in the order it was asked for, a sale
 * or a movement whose answer was lost is read back before anything is sent again (even from a new
 * opening of its sheet), and the alerts of a sale are all read before its confirmation.
 */
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { formatMoney } from "@/models/cart";
import type { Category, MenuItem } from "@/models/catalogue";
import { LATE_WATCH_MS } from "@/queries/core/intent";
import { heldReplies, keysPostedTo, ok, type Reply, type Route, refused, result } from "@/test/apiRoutes";
import { Alert, dismissAlert, getCurrent } from "@/utils/Alert";
import { ServerTestRoot } from "../orders/testRoot";
import {
  printed,
  printedReferences,
  server,
  session,
  stubPosServer,
  tap,
  till,
  unstubPosServer,
} from "./posTestKit";

const item = (id: string, name: string, price: number): MenuItem => ({
  id,
  name,
  price,
  packagingPrice: 0,
  isAvailable: true,
});
const MENU: Category[] = [
  { id: "c1", name: "Crêpes", sortOrder: 1, isVisible: true, items: [item("i-fro", "Fromage", 9000)] },
];
const SALE = { id: "ord1", reference: "CMD-0042", total: 9000, items: [], paymentStatus: "PAID" };
const OPEN = {
  id: "o7",
  reference: "CMD-0007",
  customerName: "Table 3",
  total: 3000,
  status: "PENDING",
  items: [],
};

/** Answers held back until the test releases them. */
let held: ReturnType<typeof heldReplies>;
const base: Route = (method, path) => {
  if (path === "/stores/s1/menu") return ok(MENU);
  if (path === "/shifts/active") return ok({ id: "sh1", status: "OPEN", openingCash: 0, openedAt: "x" });
  if (method === "post" && path === "/orders") return ok(SALE);
  return ok(null);
};

beforeEach(() => {
  stubPosServer();
  server.route = base;
  held = heldReplies();
});
afterEach(() => {
  vi.useRealTimers();
  unstubPosServer();
});

const posts = (path: string) => server.requests.filter((r) => r.method === "post" && r.path === path);

describe("an order to add to, loaded late", () => {
  it("a routed order landing while a sale is checked out leaves the sale, its loyalty step and tickets alone", async () => {
    session.loyaltyAutoEnabled = true;
    const card = { id: "k1", cardCode: "KR-1", status: "ASSIGNED", currentStampCount: 2, customer: {} };
    server.route = (method, path, arg) => {
      if (method === "get" && path === "/orders/o7") return held.hold(path);
      if (path === "/loyalty/cards/find-or-create") return result({ card, created: false });
      if (path === "/loyalty/cards/k1/purchases") return result(card);
      return base(method, path, arg);
    };
    const view = render(till());
    await screen.findByText("Fromage");
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    view.rerender(till("o7"));
    fireEvent.change(screen.getByLabelText("Téléphone client"), { target: { value: "034 11 222 33" } });
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    const step = within(await screen.findByTestId("loyalty-step"));

    await held.release("/orders/o7", ok(OPEN));
    expect(screen.getByTestId("loyalty-step")).toBeTruthy();
    await act(async () => fireEvent.click(step.getByText("Confirmer les points")));
    expect(posts("/loyalty/cards/k1/purchases")).toHaveLength(1);
    expect(printedReferences).toEqual(["CMD-0042"]);
    expect(screen.getByTestId("sale-confirm")).toBeTruthy();
    // The paid cart is gone with its sale: nothing of it can go to the order loaded since.
    expect(screen.queryByTestId("cart-bar")).toBeNull();
    expect(posts("/orders/o7/items")).toEqual([]);
  });

  it("the order picked shows at once, and no checkout is offered while it loads", async () => {
    server.route = (method, path, arg) => {
      if (path === "/tables/open-orders") return ok([OPEN]);
      if (method === "get" && path === "/orders/o7") return held.hold(path);
      return base(method, path, arg);
    };
    render(till());
    await screen.findByText("Fromage");
    await tap("Fromage");
    await tap("🧾 Commande");
    const picker = within(await screen.findByTestId("open-orders"));
    await act(async () => fireEvent.click(await picker.findByText(/^CMD-0007 — Table 3/)));
    expect(screen.getByTestId("append-banner").textContent).toContain("CMD-0007");
    expect(screen.queryByTestId("cart-checkout")).toBeNull();
    await held.release("/orders/o7", ok(OPEN));
    await waitFor(() =>
      expect(screen.getByTestId("append-banner").textContent).toContain("CMD-0007 · Table 3"),
    );
    expect(screen.getByTestId("cart-append")).toBeTruthy();
  });
});

describe("the alerts of a sale", () => {
  it("a refused gift is read, then the print failure known at once, then the confirmation", async () => {
    const card = {
      id: "k2",
      cardCode: "KR-GIFT",
      status: "ASSIGNED",
      currentStampCount: 10,
      customer: { fullName: "Hery", phoneNumber: "+261340000002" },
    };
    server.route = (method, path, arg) => {
      if (path === "/loyalty/cards/code/KR-GIFT") return result(card);
      if (path === "/loyalty/cards/k2/rewards/validate") return refused("Aucune récompense disponible");
      if (method === "post" && path.startsWith("/loyalty")) return result(card);
      return base(method, path, arg);
    };
    printed.onPrint = () => Alert.alert("Impression", "Reçu : imprimante introuvable");
    render(till());
    await screen.findByText("Fromage");
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    const sheet = within(screen.getByTestId("checkout"));
    fireEvent.change(sheet.getByLabelText("Carte fidélité"), { target: { value: "KR-GIFT" } });
    await act(async () => fireEvent.click(sheet.getByText("Chercher")));
    fireEvent.click(within(await screen.findByTestId("loyalty-card-found")).getByText("Valider le cadeau"));
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));

    expect(getCurrent()).toMatchObject({ title: "Fidélité", message: "Aucune récompense disponible" });
    expect(screen.queryByTestId("sale-confirm")).toBeNull();
    await act(async () => dismissAlert());
    expect(getCurrent()).toMatchObject({ title: "Impression" });
    expect(screen.queryByTestId("sale-confirm")).toBeNull();
    await act(async () => dismissAlert());
    expect(getCurrent()).toBeNull();
    expect(screen.getByTestId("sale-reference").textContent).toBe("CMD-0042");
  });
});

describe("a write whose answer was lost, its sheet closed and opened again", () => {
  /** Opens the movement sheet, fills it and saves. */
  const sendMovement = async (amount: string, reason: string) => {
    await tap("↓ Entrée");
    const sheet = within(screen.getByTestId("cash-movement"));
    fireEvent.change(sheet.getByLabelText("Montant (Ar)"), { target: { value: amount } });
    fireEvent.change(sheet.getByLabelText("Motif"), { target: { value: reason } });
    await act(async () => fireEvent.click(sheet.getByText("Enregistrer l'entrée")));
  };

  it("a cash movement ✕-ed after its time-out and entered again is recorded once, and told", async () => {
    const recorded = { id: "m1", type: "IN", amount: 5000, reason: "Monnaie" };
    server.route = (method, path, arg) => {
      if (method === "post" && path === "/shifts/sh1/movements")
        return { ok: false, problem: "TIMEOUT_ERROR" };
      if (method === "get" && path.startsWith("/intents/"))
        return ok({ state: "recorded", status: 201, answer: { data: recorded } });
      return base(method, path, arg);
    };
    render(till());
    await screen.findByText("Fromage");
    await sendMovement("5000", "Monnaie");
    await act(async () => dismissAlert());
    // The back-end is out of reach while the sheet closes: the cashier leaves anyway.
    server.route = (method, path, arg) =>
      method === "get" && path.startsWith("/intents/")
        ? { ok: false, problem: "NETWORK_ERROR" }
        : base(method, path, arg);
    await tap("✕");
    await waitFor(() => expect(getCurrent()?.title).toBe("Mouvement non vérifié"));
    await act(async () => dismissAlert(getCurrent()?.buttons.find((b) => b.text === "Fermer quand même")));
    expect(screen.queryByTestId("cash-movement")).toBeNull();

    server.route = (method, path, arg) => {
      if (method === "get" && path.startsWith("/intents/"))
        return ok({ state: "recorded", status: 201, answer: { data: recorded } });
      return base(method, path, arg);
    };
    await sendMovement("5000", "Monnaie");
    await waitFor(() => expect(getCurrent()?.title).toBe("Mouvement enregistré"));
    expect(getCurrent()?.message).toBe(
      `L'entrée de caisse de ${formatMoney(5000)} (Monnaie) est enregistrée.`,
    );
    expect(posts("/shifts/sh1/movements")).toHaveLength(1);
    expect(server.requests.filter((r) => r.path.startsWith("/intents/")).map((r) => r.path)).toContain(
      `/intents/${keysPostedTo("/shifts/sh1/movements")[0]}`,
    );
    await waitFor(() => expect(screen.queryByTestId("cash-movement")).toBeNull());
  });

  it("a cash movement held past its time-out keeps what was typed through the till left and come back to, is sent once, and is told late", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const recorded = { id: "m1", type: "OUT", amount: 5000, reason: "Fournisseur" };
    let outcome: Reply = ok({ state: "running" });
    server.route = (method, path, arg) => {
      if (method === "post" && path === "/shifts/sh1/movements") return held.hold("movement");
      if (method === "get" && path.startsWith("/intents/")) return outcome;
      return base(method, path, arg);
    };
    const view = render(till());
    await screen.findByText("Fromage");
    await tap("↑ Sortie");
    let sheet = within(screen.getByTestId("cash-movement"));
    fireEvent.change(sheet.getByLabelText("Montant (Ar)"), { target: { value: "5 000" } });
    fireEvent.change(sheet.getByLabelText("Motif"), { target: { value: "Fournisseur" } });
    await act(async () => fireEvent.click(sheet.getByText("Enregistrer la sortie")));

    // The till left and come back to while the movement runs: the sheet is opened again.
    view.rerender(<ServerTestRoot>{null}</ServerTestRoot>);
    view.rerender(till());
    await screen.findByText("Fromage");
    await tap("↓ Entrée");
    sheet = within(screen.getByTestId("cash-movement"));
    const field = (label: string) => sheet.getByLabelText(label) as HTMLInputElement;
    expect([field("Montant (Ar)").value, field("Motif").value]).toEqual(["5 000", "Fournisseur"]);
    const button = sheet.getByRole("button", { name: "Enregistrer la sortie" });
    expect(button.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(button);
    fireEvent.change(field("Motif"), { target: { value: "Fournisseur du pain" } });

    // The client's time-out: the answer is lost; the back-end records it a moment later.
    await held.release("movement", { ok: false, problem: "TIMEOUT_ERROR" });
    while (getCurrent()) act(() => dismissAlert());
    outcome = ok({ state: "recorded", status: 201, answer: { data: recorded } });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(LATE_WATCH_MS[0]);
    });
    await waitFor(() => expect(getCurrent()?.title).toBe("Mouvement enregistré"));
    expect(getCurrent()?.message).toBe(
      `La sortie de caisse de ${formatMoney(5000)} (Fournisseur) est enregistrée.`,
    );
    // What was sent is recorded: the amount goes, the reason typed since stays.
    expect([field("Montant (Ar)").value, field("Motif").value]).toEqual(["", "Fournisseur du pain"]);
    expect(posts("/shifts/sh1/movements")).toHaveLength(1);
  });

  it("a cash movement corrected after its lost answer, pressed again, is told as recorded and the correction stays for the next opening", async () => {
    const recorded = { id: "m1", type: "IN", amount: 5000, reason: "Monnaie" };
    server.route = (method, path, arg) => {
      if (method === "post" && path === "/shifts/sh1/movements")
        return { ok: false, problem: "TIMEOUT_ERROR" };
      if (method === "get" && path.startsWith("/intents/"))
        return ok({ state: "recorded", status: 201, answer: { data: recorded } });
      return base(method, path, arg);
    };
    render(till());
    await screen.findByText("Fromage");
    await sendMovement("5000", "Monnaie");
    while (getCurrent()) act(() => dismissAlert());
    const sheet = within(screen.getByTestId("cash-movement"));
    fireEvent.change(sheet.getByLabelText("Montant (Ar)"), { target: { value: "6000" } });
    await act(async () => fireEvent.click(sheet.getByText("Enregistrer l'entrée")));
    await waitFor(() => expect(getCurrent()?.title).toBe("Mouvement enregistré"));
    expect(getCurrent()?.message).toBe(
      `L'entrée de caisse de ${formatMoney(5000)} (Monnaie) est enregistrée.`,
    );
    await waitFor(() => expect(screen.queryByTestId("cash-movement")).toBeNull());
    expect(posts("/shifts/sh1/movements")).toHaveLength(1);

    // The 6 000 was never sent: the next opening shows it, the reason recorded gone.
    await tap("↓ Entrée");
    const again = within(screen.getByTestId("cash-movement"));
    const value = (label: string) => (again.getByLabelText(label) as HTMLInputElement).value;
    expect([value("Montant (Ar)"), value("Motif")]).toEqual(["6000", ""]);
  });

  it("a shift's closing whose answer was lost is read back at the next press: closed once, and told", async () => {
    const closed = { id: "sh1", status: "CLOSED", openingCash: 0, closingCash: 0, cashVariance: 0 };
    let lost = true;
    server.route = (method, path, arg) => {
      if (method === "patch" && path === "/shifts/sh1/close") return { ok: false, problem: "TIMEOUT_ERROR" };
      if (method === "get" && path.startsWith("/intents/"))
        return ok(lost ? { state: "unseen" } : { state: "recorded", status: 200, answer: { data: closed } });
      if (path === "/shifts/sh1/stats") return ok({ totalSales: 0, cashSales: 0, orderCount: 0 });
      if (path === "/shifts/sh1/movements") return ok([]);
      return base(method, path, arg);
    };
    render(till());
    await screen.findByText("Fromage");
    await tap("Fermer");
    fireEvent.change(await screen.findByLabelText("Espèces comptées (Ar)"), { target: { value: "0" } });
    const closeOnce = async () => {
      await tap("Fermer la caisse");
      await act(async () => dismissAlert(getCurrent()?.buttons.find((b) => b.text === "Confirmer")));
    };
    await closeOnce();
    await waitFor(() => expect(getCurrent()?.message).toContain("peut-être été enregistrée"));
    await act(async () => dismissAlert());
    lost = false;
    await closeOnce();
    await waitFor(() => expect(getCurrent()?.title).toBe("Caisse fermée"));
    expect(
      server.requests.filter((r) => r.method === "patch" && r.path === "/shifts/sh1/close"),
    ).toHaveLength(1);
  });

  it.each<[string, Reply, "✕" | "reopened"]>([
    ["a connection cut after the commit, then ✕", { ok: false, problem: "NETWORK_ERROR" }, "✕"],
    [
      "a gateway's 502, then ✕",
      { ok: false, status: 502, data: "Bad Gateway", problem: "SERVER_ERROR" },
      "✕",
    ],
    [
      "a time-out, the sheet left unchecked, then Encaisser → Valider",
      { ok: false, problem: "TIMEOUT_ERROR" },
      "reopened",
    ],
  ])(
    "a sale through %s is read back by its key: recorded once, finished with its tickets",
    async (_, lost, way) => {
      let readable = way === "✕";
      server.route = (method, path, arg) => {
        if (method === "post" && path === "/orders") return lost;
        if (method === "get" && path.startsWith("/intents/"))
          return readable
            ? ok({ state: "recorded", status: 201, answer: { data: SALE } })
            : { ok: false, problem: "NETWORK_ERROR" };
        return base(method, path, arg);
      };
      render(till());
      await screen.findByText("Fromage");
      await tap("Fromage");
      await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
      await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
      expect(getCurrent()?.title).toBe("Vente peut-être enregistrée");
      expect(document.body.textContent).not.toContain("Erreur lors de la création de la commande");
      await act(async () => dismissAlert());

      await tap("✕");
      if (way === "reopened") {
        await waitFor(() => expect(getCurrent()?.title).toBe("Vente non vérifiée"));
        await act(async () =>
          dismissAlert(getCurrent()?.buttons.find((b) => b.text === "Fermer quand même")),
        );
        expect(screen.queryByTestId("checkout")).toBeNull();
        readable = true;
        await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
        expect(screen.getByTestId("checkout-unanswered")).toBeTruthy();
        await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
      }
      await waitFor(() => expect(screen.getByTestId("sale-reference").textContent).toBe("CMD-0042"));
      expect(posts("/orders")).toHaveLength(1);
      const [key] = keysPostedTo("/orders");
      expect(
        server.requests
          .filter((r) => r.path.startsWith("/intents/"))
          .every((r) => r.path === `/intents/${key}`),
      ).toBe(true);
      expect(printedReferences).toEqual(["CMD-0042"]);
      expect(screen.queryByTestId("cart-bar")).toBeNull();
    },
  );
});

describe("Vider after a sale whose answer was lost", () => {
  it.each<[string, Reply, string, boolean]>([
    [
      "recorded: told, then the cart goes",
      ok({ state: "recorded", status: 201, answer: { data: SALE } }),
      "Vente CMD-0042 enregistrée.",
      false,
    ],
    ["still running: told, the cart stays", ok({ state: "running" }), "encore en cours", true],
  ])("reads the sale back first: %s", async (_, outcome, told, kept) => {
    // The sale's answer is lost, and so is the read-back of the ✕ that follows.
    server.route = (method, path, arg) => {
      if (method === "post" && path === "/orders") return { ok: false, problem: "TIMEOUT_ERROR" };
      if (method === "get" && path.startsWith("/intents/")) return { ok: false, problem: "NETWORK_ERROR" };
      return base(method, path, arg);
    };
    render(till());
    await screen.findByText("Fromage");
    await tap("Fromage");
    await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
    await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
    await act(async () => dismissAlert());
    await tap("✕");
    await waitFor(() => expect(getCurrent()?.title).toBe("Vente non vérifiée"));
    await act(async () => dismissAlert(getCurrent()?.buttons.find((b) => b.text === "Fermer quand même")));

    // The read-back is held: "Vider" is busy and the cart is still there.
    server.route = (method, path, arg) =>
      method === "get" && path.startsWith("/intents/") ? held.hold("intent") : base(method, path, arg);
    await tap("Vider");
    const vider = screen.getByText("Vider", { exact: true }).closest("[role=button]");
    expect(vider?.getAttribute("aria-busy")).toBe("true");
    expect(screen.getByTestId("cart-bar")).toBeTruthy();
    await held.release("intent", outcome);
    await waitFor(() => expect(getCurrent()?.message).toContain(told));
    const [key] = keysPostedTo("/orders");
    expect(server.requests.filter((r) => r.path.startsWith("/intents/")).at(-1)?.path).toBe(
      `/intents/${key}`,
    );
    expect(posts("/orders")).toHaveLength(1);
    if (kept) expect(screen.getByTestId("cart-bar")).toBeTruthy();
    else expect(screen.queryByTestId("cart-bar")).toBeNull();
  });
});

void waitFor;
