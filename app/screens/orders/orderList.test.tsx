/**
 * The order list: its polls and pages for the store shown, its filters and badges, and answers held
 * back landing only in the store they were asked for.
 */
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ORDER_LIST_POLL_MS } from "@/models/orderList";
import {
  answerDevices,
  lastOrders,
  nextTask,
  OrdersScreen,
  order,
  ordersCalls,
  pollOnFakeTime,
  render,
  server,
  stubOrdersServer,
  tickPoll,
  unstubOrdersServer,
  who,
} from "./ordersTestKit";

beforeEach(stubOrdersServer);
afterEach(unstubOrdersServer);

describe("the order list", () => {
  it("drops a poll of the store left behind, and a first load's late answer too", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const counts: number[] = [];
    render(<OrdersScreen onPendingCountChange={(n) => counts.push(n)} />);
    await waitFor(() => expect(ordersCalls()).toHaveLength(1));
    expect(lastOrders().arg).toEqual({ limit: "50", skip: "0" });
    await act(async () => lastOrders().resolve([order("a")]));
    expect(await screen.findByText("CMD-a")).toBeTruthy();

    await act(async () => {
      await vi.advanceTimersByTimeAsync(ORDER_LIST_POLL_MS);
    });
    const oldPoll = lastOrders();
    expect(ordersCalls()).toHaveLength(2);

    fireEvent.click(screen.getByText("Gare"));
    await waitFor(() => expect(ordersCalls()).toHaveLength(3));
    const secondStore = lastOrders();
    expect(secondStore.arg).toEqual({ storeId: "s2", limit: "50", skip: "0" });
    await act(async () => secondStore.resolve([order("g")]));
    expect(await screen.findByText("CMD-g")).toBeTruthy();

    // The poll of the first store answers late: nothing changes.
    await act(async () => oldPoll.resolve([order("late-s1")]));
    expect(screen.queryByText("CMD-late-s1")).toBeNull();
    expect(screen.queryByText("CMD-a")).toBeNull();
    expect(counts).toEqual([1, 1]);

    // The new store's poll merges in front and sends the page's pending count.
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ORDER_LIST_POLL_MS);
    });
    await act(async () => lastOrders().resolve([order("g2"), order("g", { status: "DELIVERED" })]));
    expect(await screen.findByText("CMD-g2")).toBeTruthy();
    expect(counts).toEqual([1, 1, 1]);
    answerDevices();
  });

  it('pages with "Voir plus" by the loaded count and stops on an empty page', async () => {
    who.role = "STAFF";
    render(<OrdersScreen onPendingCountChange={() => {}} />);
    await waitFor(() => expect(ordersCalls()).toHaveLength(1));
    expect(lastOrders().arg).toEqual({ storeId: "s1", limit: "50", skip: "0" });
    const fifty = Array.from({ length: 50 }, (_, i) =>
      order(`p${i}`, { status: "DELIVERED", createdAt: new Date(Date.now() - i * 1000).toISOString() }),
    );
    await act(async () => lastOrders().resolve(fifty));
    // The defaults hide delivered orders: the empty text shows, with "Voir plus" under it.
    expect(await screen.findByText("Aucune commande")).toBeTruthy();
    fireEvent.click(screen.getByText("Voir plus"));
    await waitFor(() => expect(ordersCalls()).toHaveLength(2));
    expect(lastOrders().arg).toEqual({ storeId: "s1", limit: "50", skip: "50" });
    await act(async () => lastOrders().resolve([order("p1", { status: "DELIVERED" }), order("q")]));
    expect(await screen.findByText("CMD-q")).toBeTruthy();
    expect(screen.queryByText("Voir plus")).toBeNull();
    expect(screen.getByText("Livrées (50)")).toBeTruthy();
  });

  it("merges every poll slower than the tick, in the order they were sent", async () => {
    pollOnFakeTime();
    const counts: number[] = [];
    render(<OrdersScreen onPendingCountChange={(n) => counts.push(n)} />);
    expect(ordersCalls()).toHaveLength(1);
    await act(async () => lastOrders().resolve([order("a")]));
    tickPoll();
    const firstPoll = lastOrders();
    tickPoll();
    const secondPoll = lastOrders();
    expect(ordersCalls()).toHaveLength(3);
    // The first poll answers after the second was sent: it is merged all the same.
    await act(async () => firstPoll.resolve([order("p1"), order("a")]));
    expect(await screen.findByText("CMD-p1")).toBeTruthy();
    expect(screen.getByTestId("orders-title-badge").textContent).toBe("2");
    await act(async () => secondPoll.resolve([order("p2"), order("p1"), order("a")]));
    expect(await screen.findByText("CMD-p2")).toBeTruthy();
    expect(counts).toEqual([1, 2, 3]);
    answerDevices();
  });

  it("draws nothing for a poll that brings nothing new, and the order a poll changes", async () => {
    pollOnFakeTime();
    let draws = 0;
    render(
      <Profiler id="orders" onRender={() => (draws += 1)}>
        <OrdersScreen onPendingCountChange={() => {}} />
      </Profiler>,
    );
    const shown = [order("a"), order("b")];
    await act(async () => lastOrders().resolve(shown));
    answerDevices();
    // What the first load and the devices' answer draw is over once a few tasks pass with no draw.
    for (let quiet = 0, seen = -1; quiet < 3; quiet = draws === seen ? quiet + 1 : 0) {
      seen = draws;
      await nextTask();
    }
    draws = 0;
    // Read afresh from the back-end: equal orders, other objects.
    tickPoll();
    await act(async () => lastOrders().resolve(structuredClone(shown)));
    expect(ordersCalls()).toHaveLength(2);
    expect(draws).toBe(0);
    tickPoll();
    await act(async () => lastOrders().resolve([{ ...shown[0], reference: "CMD-a2" }, shown[1]]));
    expect(await screen.findByText("CMD-a2")).toBeTruthy();
    expect(draws).toBeGreaterThan(0);
  });

  it('drops a page asked before "↻" and pages the refreshed list from its own count', async () => {
    pollOnFakeTime();
    who.role = "STAFF";
    // Delivered orders, hidden by the default filters: the chip counts what the list holds.
    const page = (prefix: string) =>
      Array.from({ length: 50 }, (_, i) => order(`${prefix}${i}`, { status: "DELIVERED" }));
    render(<OrdersScreen onPendingCountChange={() => {}} />);
    expect(ordersCalls()).toHaveLength(1);
    await act(async () => lastOrders().resolve(page("a")));
    fireEvent.click(await screen.findByText("Voir plus"));
    await nextTask();
    expect(ordersCalls()).toHaveLength(2);
    const latePage = lastOrders();
    fireEvent.click(screen.getByTestId("orders-refresh"));
    await nextTask();
    expect(ordersCalls()).toHaveLength(3);
    await act(async () => lastOrders().resolve(page("r")));
    await act(async () => latePage.resolve(page("late")));
    expect(screen.getByText("Livrées (50)")).toBeTruthy();
    fireEvent.click(screen.getByText("Voir plus"));
    await nextTask();
    expect(ordersCalls()).toHaveLength(4);
    expect(lastOrders().arg).toEqual({ storeId: "s1", limit: "50", skip: "50" });
    answerDevices();
  });

  it("a first load's time-out gives way once a poll is answered: the list loads again by itself", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    render(<OrdersScreen onPendingCountChange={() => {}} />);
    await waitFor(() => expect(ordersCalls()).toHaveLength(1));
    const slow = lastOrders();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(15000);
    });
    expect(await screen.findByText("⚠️ Délai dépassé — vérifiez votre connexion")).toBeTruthy();
    const sent = ordersCalls().length;
    for (const r of ordersCalls().slice(1)) await act(async () => r.resolve([order("polled")]));
    // The slow first answer is still dropped; the poll's answer asked for the list again.
    await act(async () => slow.resolve([order("slow")]));
    await waitFor(() => expect(ordersCalls().length).toBeGreaterThan(sent));
    await act(async () => lastOrders().resolve([order("back"), order("polled")]));
    await waitFor(() => expect(screen.queryByText(/Délai dépassé/)).toBeNull());
    expect(screen.getByText("CMD-back")).toBeTruthy();
    expect(screen.queryByText("CMD-slow")).toBeNull();
  });

  it("a failed poll shows its failure over the list it keeps; a poll answered later clears it", async () => {
    pollOnFakeTime();
    render(<OrdersScreen onPendingCountChange={() => {}} />);
    await act(async () => lastOrders().resolve([order("a")]));
    tickPoll();
    await act(async () => lastOrders().fail("Service indisponible", 500));
    expect(await screen.findByText("⚠️ Service indisponible")).toBeTruthy();
    expect(screen.getByTestId("order-card-CMD-a")).toBeTruthy();
    // "Réessayer" asks again at once, keeping the list; its answer clears the failure.
    const sent = ordersCalls().length;
    fireEvent.click(screen.getByTestId("orders-list-retry"));
    await nextTask();
    expect(ordersCalls()).toHaveLength(sent + 1);
    expect(lastOrders().arg).toEqual({ limit: "50", skip: "0" });
    expect(screen.getByTestId("order-card-CMD-a")).toBeTruthy();
    await act(async () => lastOrders().fail("Service indisponible", 500));
    tickPoll();
    await act(async () => lastOrders().resolve([order("b"), order("a")]));
    await waitFor(() => expect(screen.queryByTestId("orders-list-failure")).toBeNull());
    expect(screen.getByTestId("order-card-CMD-b")).toBeTruthy();
    expect(screen.getByTestId("order-card-CMD-a")).toBeTruthy();
    answerDevices();
  });
});

describe("an answer held back in the order list", () => {
  it("under a new store whose first load fails, nothing of the store left behind is counted", async () => {
    pollOnFakeTime();
    render(<OrdersScreen onPendingCountChange={() => {}} />);
    await act(async () => lastOrders().resolve([order("a"), order("b")]));
    expect((await screen.findByTestId("orders-title-badge")).textContent).toBe("2");
    expect(screen.getByText("Attente (2)")).toBeTruthy();

    fireEvent.click(screen.getByText("Gare"));
    await act(async () => lastOrders().fail("Magasin introuvable", 404));
    expect(await screen.findByText("⚠️ Magasin introuvable")).toBeTruthy();
    expect(screen.queryByTestId("orders-title-badge")).toBeNull();
    expect(screen.getByText("Attente")).toBeTruthy();
    expect(screen.queryByText("CMD-a")).toBeNull();
    answerDevices();
  });

  it('a "↻" held back keeps the list shown, and its failure shows over that list, never "Aucune commande"', async () => {
    pollOnFakeTime();
    render(<OrdersScreen onPendingCountChange={() => {}} />);
    await act(async () => lastOrders().resolve([order("a"), order("b")]));
    fireEvent.click(await screen.findByTestId("orders-refresh"));
    await nextTask();
    expect(screen.queryByTestId("orders-spinner")).toBeNull();
    expect(screen.getByTestId("order-card-CMD-a")).toBeTruthy();
    await act(async () => lastOrders().fail("Service indisponible", 500));
    expect(await screen.findByText("⚠️ Service indisponible")).toBeTruthy();
    expect(screen.getByTestId("order-card-CMD-a")).toBeTruthy();
    expect(screen.getByTestId("order-card-CMD-b")).toBeTruthy();
    expect(screen.queryByText("Aucune commande")).toBeNull();
    // Its "Réessayer" answered: the new first page replaces the list.
    fireEvent.click(screen.getByTestId("orders-list-retry"));
    await nextTask();
    await act(async () => lastOrders().resolve([order("c")]));
    await waitFor(() => expect(screen.queryByTestId("orders-list-failure")).toBeNull());
    expect(screen.getByTestId("order-card-CMD-c")).toBeTruthy();
    expect(screen.queryByTestId("order-card-CMD-a")).toBeNull();
    answerDevices();
  });

  it("an order asked for by id whose answer comes late never replaces the order opened since", async () => {
    pollOnFakeTime();
    render(<OrdersScreen onPendingCountChange={() => {}} route={{ params: { orderId: "x" } }} />);
    await nextTask();
    const asked = server.requests.find((r) => r.path === "/orders/x");
    await act(async () => lastOrders().resolve([order("a")]));
    fireEvent.click(await screen.findByTestId("order-card-CMD-a"));
    await act(async () => asked?.resolve(order("x")));
    expect(within(screen.getByTestId("order-detail")).getByText("CMD-a")).toBeTruthy();
    // The order asked for still reaches the list.
    fireEvent.click(screen.getByLabelText("Fermer la fenêtre"));
    expect(screen.getByTestId("order-card-CMD-x")).toBeTruthy();
    answerDevices();
  });
});
