/**
 * The order list and sheet with answers held back: each answer lands in what it was sent for (its
 * store, its order), a write whose answer was lost is read back before anything is sent again, and
 * its intent outlives the sheet.
 */
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AlertHost } from "@/components/AlertHost";
import { ORDER_LIST_POLL_MS } from "@/models/orderList";
import { LATE_WATCH_MS } from "@/queries/core/intent";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import {
  lastOrders,
  OrderDetailSheet,
  OrdersScreen,
  order,
  patches,
  pollOnFakeTime,
  pressAlertButton,
  printed,
  renderSheet,
  server,
  stubOrdersServer,
  till,
  unstubOrdersServer,
  who,
} from "./ordersTestKit";
import { ServerTestRoot } from "./testRoot";

beforeEach(() => {
  stubOrdersServer();
  // This till holds an open shift.
  till.shift = { id: "shf_b", status: "OPEN" };
  till.device = { id: "dev_b", name: "Caisse iOS" };
});
afterEach(unstubOrdersServer);

function renderList(counts: number[] = []) {
  return render(
    <ServerTestRoot>
      <OrdersScreen onPendingCountChange={(n) => counts.push(n)} />
      <AlertHost />
    </ServerTestRoot>,
  );
}

describe("a write of the order sheet answered once the store chip changed", () => {
  it.each([
    ["a payment", "pay"],
    ["a note", "note"],
  ])("%s puts nothing of the store left behind in the list or its badges", async (_, write) => {
    pollOnFakeTime();
    const counts: number[] = [];
    renderList(counts);
    server.answer = (method, path) => (method === "get" && path === "/devices" ? [] : undefined);
    fireEvent.click(screen.getByText("Port"));
    await waitFor(() => expect(lastOrders().arg).toMatchObject({ storeId: "s1" }));
    await act(async () => lastOrders().resolve([order("a", { storeId: "s1" })]));
    fireEvent.click(await screen.findByTestId("order-card-CMD-a"));
    if (write === "pay") {
      fireEvent.click(screen.getByTestId("order-pay-toggle"));
      await pressAlertButton("Carte");
    } else {
      fireEvent.change(screen.getByTestId("order-note"), { target: { value: "Table 4" } });
      fireEvent.click(screen.getByTestId("order-note-save"));
    }
    await waitFor(() => expect(patches()).toHaveLength(1));
    const held = patches()[0];
    fireEvent.click(screen.getByLabelText("Fermer la fenêtre"));

    fireEvent.click(screen.getByText("Gare"));
    await waitFor(() => expect(lastOrders().arg).toMatchObject({ storeId: "s2" }));
    await act(async () => lastOrders().resolve([order("b", { storeId: "s2" })]));
    await screen.findByTestId("order-card-CMD-b");
    const changed =
      write === "pay"
        ? order("a", { storeId: "s1", paymentStatus: "PAID", paymentMethod: "CARD" })
        : order("a", { storeId: "s1", notes: "Table 4" });
    await act(async () => held.resolve(changed));

    expect(screen.queryByTestId("order-card-CMD-a")).toBeNull();
    expect(screen.getByTestId("orders-title-badge").textContent).toBe("1");
    expect(screen.getByText("Attente (1)")).toBeTruthy();
    expect(counts[counts.length - 1]).toBe(1);
  });
});

describe("the order sheet closed and opened again while its writes run", () => {
  it("shows them running: the payment busy, the note being saved, and nothing sent twice", async () => {
    const sheet = (shown: boolean) => (
      <ServerTestRoot>
        {shown ? <OrderDetailSheet order={order("w")} onClose={() => {}} onUpdated={() => {}} /> : null}
        <AlertHost />
      </ServerTestRoot>
    );
    const view = render(sheet(true));
    fireEvent.change(screen.getByTestId("order-note"), { target: { value: "Table 9" } });
    fireEvent.click(screen.getByTestId("order-note-save"));
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    await pressAlertButton("Carte");
    await waitFor(() => expect(patches()).toHaveLength(2));

    view.rerender(sheet(false));
    view.rerender(sheet(true));
    expect((screen.getByTestId("order-note") as HTMLTextAreaElement).value).toBe("Table 9");
    const toggle = screen.getByTestId("order-pay-toggle");
    expect(toggle.getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(toggle);
    fireEvent.click(screen.getByTestId("order-note-save"));
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(patches()).toHaveLength(2);
  });
});

describe("an order's note as typed", () => {
  it.each([
    ["typed, never saved", false, "Table 9", "Table 9", 0],
    ["typed again while its save runs", true, "Table 9 — terrasse", "Table 9 — terrasse", 1],
    ["saved, untouched since", true, null, "Table 9", 1],
  ])("%s: the sheet closed and opened again shows it", async (_case, saved, since, shown, sent) => {
    const sheet = (open: boolean, notes?: string) => (
      <ServerTestRoot>
        {open ? (
          <OrderDetailSheet order={order("w", { notes })} onClose={() => {}} onUpdated={() => {}} />
        ) : null}
        <AlertHost />
      </ServerTestRoot>
    );
    const field = () => screen.getByTestId("order-note") as HTMLTextAreaElement;
    const view = render(sheet(true));
    fireEvent.change(field(), { target: { value: "Table 9" } });
    if (saved) fireEvent.click(screen.getByTestId("order-note-save"));
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    if (since) fireEvent.change(field(), { target: { value: since } });
    view.rerender(sheet(false));
    view.rerender(sheet(true));
    expect(field().value).toBe(shown);

    if (saved) {
      await act(async () => patches()[0].resolve(order("w", { notes: "Table 9" })));
      view.rerender(sheet(false));
      // Opened again on the order as saved: what was typed since stays, else the saved note shows.
      view.rerender(sheet(true, "Table 9"));
      expect(field().value).toBe(since ?? "Table 9");
    }
    expect(patches()).toHaveLength(sent);
  });
});

describe("a status change held past its answer", () => {
  it("stays busy on its own button through the sheet closed and opened again, and is sent once", async () => {
    const sheet = (shown: boolean) => (
      <ServerTestRoot>
        {shown ? <OrderDetailSheet order={order("w")} onClose={() => {}} onUpdated={() => {}} /> : null}
        <AlertHost />
      </ServerTestRoot>
    );
    const view = render(sheet(true));
    fireEvent.click(screen.getByTestId("order-status-CANCELLED"));
    await pressAlertButton("Oui, annuler");
    await waitFor(() => expect(patches()).toHaveLength(1));

    view.rerender(sheet(false));
    view.rerender(sheet(true));
    const cancel = screen.getByTestId("order-status-CANCELLED");
    expect(cancel.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(cancel);
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(getCurrent()).toBeNull();
    expect(patches().map((r) => [r.path, r.arg])).toEqual([["/orders/w/status", { status: "CANCELLED" }]]);

    await act(async () => patches()[0].resolve(order("w")));
    expect(screen.getByTestId("order-status-CANCELLED").getAttribute("aria-busy")).toBe("false");
  });
});

describe("a payment whose answer was lost", () => {
  it("refused once it landed, the sheet closed meanwhile: told naming the order", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { view } = renderSheet(order("t", { reference: "CMD-0020" }));
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    await pressAlertButton("Espèces");
    await act(async () => patches()[0].lose());
    dismissAlert();
    view.rerender(<AlertHost />);
    server.answer = (method, path) =>
      method === "get" && path.startsWith("/intents/")
        ? { state: "recorded", status: 409, answer: { error: "Caisse verrouillée" } }
        : undefined;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(LATE_WATCH_MS[0]);
    });
    await waitFor(() => expect(getCurrent()).not.toBeNull());
    expect([getCurrent()?.title, getCurrent()?.message]).toEqual([
      "Erreur",
      "Encaissement de la commande CMD-0020 refusé : Caisse verrouillée",
    ]);
    expect(patches()).toHaveLength(1);
  });

  it("is read back at the next press: told as this till's, its receipt printed, nothing sent again", async () => {
    renderSheet(order("t", { reference: "CMD-0020" }));
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    await pressAlertButton("Espèces");
    await act(async () => patches()[0].lose());
    dismissAlert();

    const paidHere = order("t", { reference: "CMD-0020", paymentStatus: "PAID", paymentMethod: "CASH" });
    server.answer = (method, path) => {
      if (method === "get" && path === "/orders/t") return paidHere;
      // The first press reached the back-end: its key reads back as recorded, with its answer.
      if (method === "get" && path.startsWith("/intents/"))
        return { state: "recorded", status: 200, answer: { data: paidHere } };
      return undefined;
    };
    fireEvent.click(screen.getByTestId("order-pay-toggle"));
    if (getCurrent()?.title === "Encaisser") await pressAlertButton("Espèces");
    // The retry of a lost answer is refused as paid: that payment is this till's own.
    const retry = patches()[1];
    if (retry) await act(async () => retry.fail("Commande déjà payée"));
    await waitFor(() => expect(getCurrent()?.message ?? "").toContain("Encaissement de CMD-0020 enregistré"));
    expect(getCurrent()?.message).not.toContain("entre-temps");
    expect(printed.calls).toEqual([
      { reference: "CMD-0020", overrides: { printReceipt: true, printKitchen: false } },
    ]);
    expect(patches()).toHaveLength(1);
  });
});

describe("the loyalty points of an order whose answer was lost", () => {
  const withPhone = () =>
    order("p", { type: "TAKEAWAY", customerPhone: "+261341122233", customerName: "Rova" });
  const card = { id: "card1", cardCode: "KR-1", status: "ASSIGNED", currentStampCount: 2, customer: {} };

  it("keep their key across the sheet closed and opened again", async () => {
    who.loyaltyAuto = true;
    server.answer = (method, path) =>
      method === "post" && path === "/loyalty/cards/find-or-create" ? { card, created: false } : undefined;
    const sheet = (shown: boolean) => (
      <ServerTestRoot>
        {shown ? <OrderDetailSheet order={withPhone()} onClose={() => {}} onUpdated={() => {}} /> : null}
        <AlertHost />
      </ServerTestRoot>
    );
    const view = render(sheet(true));
    fireEvent.click(await screen.findByText("Confirmer"));
    const purchases = () => server.requests.filter((r) => r.path === "/loyalty/cards/card1/purchases");
    await waitFor(() => expect(purchases()).toHaveLength(1));
    await act(async () => purchases()[0].lose());
    await waitFor(() => expect(getCurrent()).not.toBeNull());
    dismissAlert();
    // Closed, then opened again on the same order.
    view.rerender(sheet(false));
    view.rerender(sheet(true));
    fireEvent.click(await screen.findByText("Confirmer"));
    await waitFor(() => expect(server.requests.length).toBeGreaterThan(2));
    // Whatever is asked or sent next carries the first attempt's key: never a new one.
    for (const sent of purchases()) expect(sent.key).toBe(purchases()[0].key);
    expect(server.requests.filter((r) => r.key && r.key !== purchases()[0].key)).toEqual([]);
  });
});

describe("the open orders of the checkout's picker", () => {
  it("a load that times out is told as a failed load, never as a write that may be recorded", async () => {
    vi.useRealTimers();
    const { OpenOrderPicker } = await import("@/screens/pos/OpenOrderPicker");
    render(
      <ServerTestRoot>
        <OpenOrderPicker storeId="s1" onPick={() => {}} onClose={() => {}} />
      </ServerTestRoot>,
    );
    await waitFor(() => expect(server.requests.some((r) => r.path === "/tables/open-orders")).toBe(true));
    await act(async () => server.requests.find((r) => r.path === "/tables/open-orders")?.lose());
    const failure = within(await screen.findByTestId("open-orders-list-failure"));
    expect(failure.getByText(/Impossible de charger les commandes ouvertes/)).toBeTruthy();
    expect(document.body.textContent).not.toContain("peut-être été enregistrée");
    expect(failure.getByText("Réessayer")).toBeTruthy();
  });
});

void ORDER_LIST_POLL_MS;
