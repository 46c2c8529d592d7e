/**
 * The order detail: its payment, its status and its lines, opened from the list or on its own, and
 * its writes refused once the sheet is closed.
 */
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AlertHost } from "@/components/AlertHost";
import { LOST_SETS_TEXT, LOST_UNSURE_TEXT } from "@/hooks/useAction";
import type { Order } from "@/models/sale";
import { SHIFT_LET_GO_TITLE, shiftLetGoMessage } from "@/models/shift";
import type { HeldRequest } from "@/test/heldApi";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import {
  answerDevices,
  lastOrders,
  OrderDetailSheet,
  OrdersScreen,
  order,
  ordersCalls,
  patches,
  pollOnFakeTime,
  pressAlertButton,
  printed,
  render,
  renderSheet,
  server,
  stubOrdersServer,
  till,
  unstubOrdersServer,
  who,
} from "./ordersTestKit";

beforeEach(stubOrdersServer);
afterEach(unstubOrdersServer);

describe("the order detail opened from the list", () => {
  it("lets a late answer of a closed sheet refresh its row, never reopen it nor replace the order opened since", async () => {
    pollOnFakeTime();
    render(
      <>
        <OrdersScreen onPendingCountChange={() => {}} />
        <AlertHost />
      </>,
    );
    await waitFor(() => expect(ordersCalls()).toHaveLength(1));
    await act(async () => lastOrders().resolve([order("a"), order("b")]));
    fireEvent.click(await screen.findByTestId("order-card-CMD-a"));
    fireEvent.click(screen.getByTestId("order-item-a-l1"));
    fireEvent.click(screen.getByTestId("order-status-CANCELLED"));
    await pressAlertButton("Oui, annuler");
    await waitFor(() => expect(patches()).toHaveLength(2));
    const sent = (path: string) => patches().find((r) => r.path === path) as HeldRequest;
    const tick = sent("/orders/a/items/a-l1/ready");
    const cancelled = sent("/orders/a/status");
    fireEvent.click(screen.getByLabelText("Fermer la fenêtre"));
    fireEvent.click(screen.getByTestId("order-card-CMD-b"));
    const sheet = () => within(screen.getByTestId("order-detail"));
    expect(sheet().getByText("CMD-b")).toBeTruthy();

    await act(async () => tick.resolve(order("a", { reference: "CMD-a (prêt)" })));
    await act(async () => cancelled.fail("Commande introuvable", 404));
    expect(sheet().getByText("CMD-b")).toBeTruthy();
    // The cancellation recorded nothing: the cashier is told, wherever the sheet now is.
    expect(getCurrent()).toMatchObject({
      message: "Annulation de la commande CMD-a refusée : Commande introuvable",
    });
    dismissAlert();
    expect(screen.getByTestId("order-card-CMD-a (prêt)")).toBeTruthy();

    // The next payment is B's.
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    await pressAlertButton("Carte");
    expect(patches()[2].path).toBe("/orders/b/payment");

    // Closed while the payment runs: its answer refreshes the row and closes nothing it no longer owns.
    fireEvent.click(screen.getByLabelText("Fermer la fenêtre"));
    await act(async () => patches()[2].resolve(order("b", { paymentStatus: "PAID", paymentMethod: "CARD" })));
    expect(screen.queryByTestId("order-detail")).toBeNull();
    expect(within(screen.getByTestId("order-card-CMD-b")).getByText("Payé")).toBeTruthy();
    answerDevices();
  });
});

describe("a write of the order detail refused once its sheet is closed", () => {
  const LATE_WRITES: {
    write: string;
    shown?: Partial<Order>;
    press: () => Promise<void>;
    path: string;
    told: string;
  }[] = [
    {
      write: "a payment",
      press: async () => {
        fireEvent.click(screen.getByTestId("order-pay-toggle"));
        await pressAlertButton("Carte");
      },
      path: "/orders/a/payment",
      told: "Encaissement de la commande CMD-a refusé : Caisse verrouillée",
    },
    {
      write: "the undo of a payment",
      shown: { paymentStatus: "PAID", paymentMethod: "CARD" },
      press: async () => {
        fireEvent.click(screen.getByTestId("order-pay-toggle"));
        await pressAlertButton("Oui, annuler le paiement");
      },
      path: "/orders/a/payment",
      told: "Annulation du paiement de la commande CMD-a refusée : Caisse verrouillée",
    },
    {
      write: "a note",
      press: async () => {
        fireEvent.change(screen.getByTestId("order-note"), { target: { value: "Table 4" } });
        fireEvent.click(screen.getByTestId("order-note-save"));
      },
      path: "/orders/a/notes",
      told: "Enregistrement de la note de la commande CMD-a refusé : Caisse verrouillée",
    },
    {
      write: "a dish's ready tick",
      press: async () => {
        fireEvent.click(screen.getByTestId("order-item-a-l1"));
        // The store sends the write in a later task: nothing on screen changes meanwhile.
        await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
      },
      path: "/orders/a/items/a-l1/ready",
      told: "Mise à jour du plat Complète de la commande CMD-a refusée : Caisse verrouillée",
    },
    {
      write: "a cancellation",
      press: async () => {
        fireEvent.click(screen.getByTestId("order-status-CANCELLED"));
        await pressAlertButton("Oui, annuler");
      },
      path: "/orders/a/status",
      told: "Annulation de la commande CMD-a refusée : Caisse verrouillée",
    },
  ];

  it.each(LATE_WRITES)(
    "$write is told naming the order, and leaves the order opened since as it is",
    async ({ shown, press, path, told }) => {
      pollOnFakeTime();
      render(
        <>
          <OrdersScreen onPendingCountChange={() => {}} />
          <AlertHost />
        </>,
      );
      await waitFor(() => expect(ordersCalls()).toHaveLength(1));
      await act(async () => lastOrders().resolve([order("a", shown), order("b")]));
      fireEvent.click(await screen.findByTestId("order-card-CMD-a"));
      await press();
      await waitFor(() => expect(patches().map((r) => r.path)).toEqual([path]));
      fireEvent.click(screen.getByLabelText("Fermer la fenêtre"));
      fireEvent.click(screen.getByTestId("order-card-CMD-b"));

      await act(async () => patches()[0].fail("Caisse verrouillée"));
      expect(getCurrent()).toMatchObject({ title: "Erreur", message: told });
      expect(within(screen.getByTestId("order-detail")).getByText("CMD-b")).toBeTruthy();
      answerDevices();
    },
  );

  it("a refusal that lands while its sheet is still open is shown there, without the late word", async () => {
    renderSheet(order("a"));
    fireEvent.click(screen.getByTestId("order-item-a-l1"));
    await waitFor(() => expect(patches()).toHaveLength(1));
    await act(async () => patches()[0].fail("Caisse verrouillée"));
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: "Caisse verrouillée" });
  });
});
describe("a write of the order detail whose answer was lost", () => {
  it.each([
    ["read back: told that what is shown is what is recorded", true, LOST_SETS_TEXT],
    ["its read-back lost too: told to check before pressing again", false, LOST_UNSURE_TEXT],
  ])(
    "a ready tick sets the dish's state, reads its order again, then is %s",
    async (_case, readable, text) => {
      const o = order("a");
      const { updates } = renderSheet(o);
      fireEvent.click(screen.getByTestId("order-item-a-l1"));
      await waitFor(() => expect(patches()).toHaveLength(1));
      await act(async () => patches()[0].lose());
      // The order is read again before anything is told: the row shows what was recorded.
      const reread = await waitFor(() => {
        const found = server.requests.find((r) => r.method === "get" && r.path === "/orders/a");
        expect(found).toBeTruthy();
        return found as HeldRequest;
      });
      expect(getCurrent()).toBeNull();
      expect(screen.getByTestId("order-item-a-l1").getAttribute("aria-busy")).toBe("true");
      const recorded = { ...o, items: o.items.map((item) => ({ ...item, isReady: true })) };
      await act(async () => (readable ? reread.resolve(recorded) : reread.lose()));
      await waitFor(() =>
        expect(getCurrent()).toMatchObject({
          title: "Connexion perdue",
          message: `Mise à jour du plat Complète de la commande CMD-a : ${text}`,
        }),
      );
      // "Sans risque" only once the row shows what was recorded.
      expect(getCurrent()?.message?.includes("sans risque")).toBe(readable);
      // The list's row and the sheet get the order as read back.
      if (readable) expect(updates.at(-1)?.items[0].isReady).toBe(true);
      expect(patches()).toHaveLength(1);
    },
  );
});

describe("the order detail", () => {
  it('offers the four methods and "Annuler"; a method sends once however often it is pressed', async () => {
    const o = order("a");
    const { updates } = renderSheet(o);
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    expect(getCurrent()?.title).toBe("Encaisser");
    expect(getCurrent()?.buttons?.map((b) => b.text)).toEqual([
      "Espèces",
      "MVola",
      "Orange Money",
      "Carte",
      "Annuler",
    ]);
    await pressAlertButton("MVola");
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    expect(getCurrent()).toBeNull();
    expect(patches()).toHaveLength(1);
    expect(patches()[0]).toMatchObject({
      path: "/orders/a/payment",
      arg: { paymentStatus: "PAID", paymentMethod: "MVOLA" },
    });
    await act(async () => patches()[0].resolve({ ...o, paymentStatus: "PAID", paymentMethod: "MVOLA" }));
    expect(updates.map((u) => u.paymentStatus)).toEqual(["PAID"]);
    await waitFor(() =>
      expect(printed.calls).toEqual([
        { reference: "CMD-a", overrides: { printReceipt: true, printKitchen: false } },
      ]),
    );
  });

  /** This till holds an open shift; the order is collected in cash from its detail. */
  async function collectInCash() {
    till.shift = { id: "shf_b", status: "OPEN" };
    till.device = { id: "dev_b", name: "Caisse iOS" };
    const rendered = renderSheet(order("a"));
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    await pressAlertButton("Espèces");
    return rendered;
  }

  it("names this till's open shift and device with a payment it collects, never with an undo", async () => {
    const { view } = await collectInCash();
    expect(patches()[0].arg).toEqual({
      paymentStatus: "PAID",
      paymentMethod: "CASH",
      shiftId: "shf_b",
      deviceId: "dev_b",
    });
    await act(async () => patches()[0].resolve(order("a", { paymentStatus: "PAID", paymentMethod: "CASH" })));
    view.unmount();
    till.shift = { id: "shf_b", status: "CLOSED" };
    renderSheet(order("b"));
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    await pressAlertButton("Carte");
    expect(patches()[1].arg).toEqual({ paymentStatus: "PAID", paymentMethod: "CARD" });
  });

  it("lets go of this till's shift when the payment is refused as closed elsewhere", async () => {
    const { updates } = await collectInCash();
    const refusal = "La période de travail de cette caisse est fermée — rouvrez la caisse";
    await act(async () => patches()[0].fail(refusal));
    expect(getCurrent()).toMatchObject({ title: SHIFT_LET_GO_TITLE, message: shiftLetGoMessage(refusal) });
    expect(till.shift).toBeNull();
    expect(till.device).toEqual({ id: "dev_b", name: "Caisse iOS" });
    expect(updates).toEqual([]);
  });

  it('a stale sheet\'s "Encaisser" of an order paid at another till shows it as it now stands', async () => {
    // Till B collected the order in cash; till A's sheet, opened before, still shows it unpaid.
    const paidAtB = order("a", { paymentStatus: "PAID", paymentMethod: "CASH" });
    server.answer = (method, path) => (method === "get" && path === "/orders/a" ? paidAtB : undefined);
    const { updates } = await collectInCash();
    await act(async () => patches()[0].fail("Commande déjà payée"));
    await waitFor(() => expect(updates).toEqual([paidAtB]));
    expect(getCurrent()).toMatchObject({
      title: "Commande déjà payée",
      message: "Cette commande a été encaissée entre-temps : Espèces.",
    });
    expect(till.shift).toEqual({ id: "shf_b", status: "OPEN" });
    expect(printed.calls).toEqual([]);
  });

  it("refuses cash on a till with no open shift; other methods keep their rule", async () => {
    renderSheet(order("a"));
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    await pressAlertButton("Espèces");
    expect(getCurrent()).toMatchObject({ message: "Ouvrez la caisse pour encaisser en espèces." });
    expect(patches()).toEqual([]);
    await act(async () => dismissAlert());
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    await pressAlertButton("Orange Money");
    expect(patches()[0].arg).toEqual({ paymentStatus: "PAID", paymentMethod: "ORANGE_MONEY" });
  });

  it.each<[string, Partial<Order>, string[], string]>([
    [
      "an undo of a payment credited to a closed shift",
      { paymentStatus: "PAID", paymentMethod: "CASH" },
      ["Oui, annuler le paiement"],
      "Cette période de travail est fermée : le paiement ne peut plus être annulé",
    ],
    [
      "a cancellation of an order paid in a closed shift",
      { paymentStatus: "PAID", paymentMethod: "CASH" },
      ["status", "Oui, annuler"],
      "Cette période de travail est fermée : la commande ne peut plus être annulée",
    ],
    [
      "a collection of another store's order",
      {},
      ["Carte"],
      "La période de travail appartient à un autre magasin",
    ],
  ])(
    "%s is refused: the shift stays and the back-end's reason is shown",
    async (_name, more, presses, refusal) => {
      till.shift = { id: "shf_b", status: "OPEN" };
      till.device = { id: "dev_b", name: "Caisse iOS" };
      renderSheet(order("a", more));
      for (const press of presses) {
        if (press === "status") fireEvent.click(screen.getByTestId("order-status-CANCELLED"));
        else {
          if (press !== "Oui, annuler") fireEvent.click(screen.getByTestId("order-pay-toggle"));
          await pressAlertButton(press);
        }
      }
      await act(async () => patches()[0].fail(refusal));
      expect(getCurrent()).toMatchObject({ title: "Erreur", message: refusal });
      expect(till.shift).toEqual({ id: "shf_b", status: "OPEN" });
      expect(till.device).toEqual({ id: "dev_b", name: "Caisse iOS" });
    },
  );

  it("undoes a payment after confirming, with no method and no print", async () => {
    till.shift = { id: "shf_b", status: "OPEN" };
    till.device = { id: "dev_b", name: "Caisse iOS" };
    renderSheet(order("a", { paymentStatus: "PAID", paymentMethod: "CASH" }));
    expect(screen.getByText("✓ Payée — appuyer pour annuler")).toBeTruthy();
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    await pressAlertButton("Oui, annuler le paiement");
    expect(patches()[0].arg).toEqual({ paymentStatus: "UNPAID" });
    await act(async () => patches()[0].resolve(order("a")));
    expect(printed.calls).toEqual([]);
  });

  it("blocks the payment while a billiard session runs", () => {
    renderSheet(
      order("a", { tableSessions: [{ startedAt: new Date().toISOString(), table: { name: "T1" } }] }),
    );
    expect(screen.getByText("◯ Non payée — encaissement bloqué")).toBeTruthy();
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    expect(getCurrent()).toBeNull();
    expect(patches()).toHaveLength(0);
  });

  it("asks before cancelling, then closes on the answer", async () => {
    const { closed } = renderSheet(order("a"));
    fireEvent.click(screen.getByTestId("order-status-CANCELLED"));
    expect(getCurrent()?.title).toBe("Annuler la commande ?");
    await pressAlertButton("Non");
    expect(patches()).toHaveLength(0);
    fireEvent.click(screen.getByTestId("order-status-CANCELLED"));
    await pressAlertButton("Oui, annuler");
    expect(patches()[0]).toMatchObject({ path: "/orders/a/status", arg: { status: "CANCELLED" } });
    await act(async () => patches()[0].resolve(order("a", { status: "CANCELLED" })));
    expect(closed).toHaveBeenCalled();
  });

  it("hides the status section from staff", () => {
    who.role = "STAFF";
    renderSheet(order("a"));
    expect(screen.queryByText("Changer le statut")).toBeNull();
  });

  it("sends ready ticks one after the other", async () => {
    const o = order("a", {
      items: [
        { id: "l1", name: "Complète", price: 1, quantity: 1, options: [], subtotal: 1 },
        { id: "l2", name: "Fromage", price: 1, quantity: 1, options: [], subtotal: 1 },
      ],
    });
    const { updates } = renderSheet(o);
    fireEvent.click(screen.getByTestId("order-item-l1"));
    fireEvent.click(screen.getByTestId("order-item-l2"));
    await waitFor(() => expect(patches()).toHaveLength(1));
    expect(patches()[0]).toMatchObject({ path: "/orders/a/items/l1/ready", arg: { isReady: true } });
    await act(async () => patches()[0].resolve({ ...o, reference: "first" }));
    await waitFor(() => expect(patches()).toHaveLength(2));
    expect(patches()[1].path).toBe("/orders/a/items/l2/ready");
    await act(async () => patches()[1].resolve({ ...o, reference: "second" }));
    expect(updates.map((u) => u.reference)).toEqual(["first", "second"]);
  });

  it("holds a ready tick until the loyalty card is dealt with, and drops a late card of another order", async () => {
    who.loyaltyAuto = true;
    const take = order("t", { type: "TAKEAWAY", customerPhone: "+261340000001", customerName: "Rivo" });
    const { view } = renderSheet(take);
    await waitFor(() =>
      expect(server.requests.some((r) => r.path === "/loyalty/cards/find-or-create")).toBe(true),
    );
    const lookup = server.requests.find((r) => r.path === "/loyalty/cards/find-or-create");
    expect(lookup?.arg).toEqual({ phoneNumber: "+261340000001", fullName: "Rivo" });
    fireEvent.click(screen.getByTestId("order-item-t-l1"));
    await waitFor(() => expect(getCurrent()?.title).toBe("Fidélité requise"));
    await act(async () => dismissAlert());

    // Another order is shown before the first card answers: the late card is not drawn on it.
    const other = order("u", { type: "DELIVERY", customerPhone: "+261340000002" });
    view.rerender(
      <>
        <OrderDetailSheet order={other} onClose={() => {}} onUpdated={() => {}} />
        <AlertHost />
      </>,
    );
    await act(async () =>
      lookup?.resolve({
        card: { id: "k1", cardCode: "KR-AAA", status: "ASSIGNED", currentStampCount: 9 },
        created: false,
      }),
    );
    expect(screen.queryByText("KR-AAA")).toBeNull();
    await waitFor(() =>
      expect(server.requests.filter((r) => r.path === "/loyalty/cards/find-or-create")).toHaveLength(2),
    );
    const second = server.requests.filter((r) => r.path === "/loyalty/cards/find-or-create")[1];
    await act(async () =>
      second.resolve({
        card: { id: "k2", cardCode: "KR-BBB", status: "ASSIGNED", currentStampCount: 9 },
        created: true,
      }),
    );
    const block = await screen.findByTestId("order-loyalty-card");
    expect(within(block).getByText("✨ Nouvelle carte créée")).toBeTruthy();
    expect(within(block).getByText("Client · 9/10 tampon(s)")).toBeTruthy();
    fireEvent.click(screen.getByText("Ignorer"));
    expect(screen.getByText("Ignoré")).toBeTruthy();
    fireEvent.click(screen.getByTestId("order-item-u-l1"));
    await waitFor(() => expect(patches()).toHaveLength(1));
  });
});
