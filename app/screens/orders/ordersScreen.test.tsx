import { act, fireEvent, render as renderBare, screen, waitFor, within } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AlertHost } from "@/components/AlertHost";
import { ORDER_LIST_POLL_MS } from "@/models/orderList";
import type { Order } from "@/models/sale";
import { SHIFT_LET_GO_TITLE, shiftLetGoMessage } from "@/models/shift";
import { type HeldRequest, holdApi } from "@/test/heldApi";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { clear } from "@/utils/storage";
import { OrderDetailSheet } from "./OrderDetailSheet";
import { OrdersScreen } from "./OrdersScreen";
import { order } from "./orderFixtures";
import { ServerTestRoot } from "./testRoot";

const printed = vi.hoisted(() => ({ calls: [] as { reference: string; overrides: unknown }[] }));
vi.mock("@/services/printer/printService", () => ({
  printOrder: (order: { reference: string }, overrides: unknown) => {
    printed.calls.push({ reference: order.reference, overrides });
    return Promise.resolve();
  },
}));
const who = vi.hoisted(() => ({ role: "ADMIN", billiard: false, loyaltyAuto: false }));
vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({
    currentUser: { role: who.role },
    hasFeature: (k: string) => k === "billiard" && who.billiard,
  }),
}));
const STORES = [
  { id: "s1", name: "Port" },
  { id: "s2", name: "Gare" },
];
const till = vi.hoisted(() => ({
  shift: null as { id: string; status: string } | null,
  device: null as { id: string; name: string } | null,
  setActiveShift(next: { id: string; status: string } | null) {
    till.shift = next;
  },
  setDevice(next: { id: string; name: string } | null) {
    till.device = next;
  },
}));
vi.mock("@/context/PosContext", () => ({
  usePos: () => ({
    activeShift: till.shift,
    device: till.device,
    setActiveShift: till.setActiveShift,
    setDevice: till.setDevice,
    activeStore: STORES[0],
    accessibleStores: STORES,
    loadAccessibleStores: () => Promise.resolve(STORES),
  }),
}));
vi.mock("@/context/PymContext", () => ({
  usePym: () => ({ config: { loyaltyAutoEnabled: who.loyaltyAuto, rewardThreshold: 10 } }),
}));
vi.mock("@react-navigation/native", () => ({
  useNavigation: () => ({ navigate: () => {}, setParams: () => {} }),
}));

let requests: HeldRequest[];
let answer: ((method: string, path: string, arg: unknown) => unknown) | null;

beforeEach(() => {
  clear();
  printed.calls = [];
  answer = null;
  who.role = "ADMIN";
  who.billiard = false;
  who.loyaltyAuto = false;
  till.shift = null;
  till.device = null;
  requests = holdApi((method, path, arg) => answer?.(method, path, arg));
  if (getCurrent()) dismissAlert();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Renders inside the session's store, as the signed-in tree does. */
function render(ui: ReactElement) {
  const view = renderBare(<ServerTestRoot>{ui}</ServerTestRoot>);
  return {
    ...view,
    rerender: (next: ReactElement) => view.rerender(<ServerTestRoot>{next}</ServerTestRoot>),
  };
}

/** The store sends a press's request in a later task. */
const nextTask = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

const ordersCalls = () => requests.filter((r) => r.method === "get" && r.path === "/orders");
const lastOrders = () => ordersCalls()[ordersCalls().length - 1];
const answerDevices = () => {
  for (const r of requests.filter((q) => q.path === "/devices")) r.resolve([]);
};

// The poll timer runs on fake time and moves only when the test says so; every request is sent at
// once on the press or tick that asks for it.
const pollOnFakeTime = () => vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
const tickPoll = () => act(() => vi.advanceTimersByTime(ORDER_LIST_POLL_MS));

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

  it("an order asked for by id whose answer comes late never replaces the order opened since", async () => {
    pollOnFakeTime();
    render(<OrdersScreen onPendingCountChange={() => {}} route={{ params: { orderId: "x" } }} />);
    await nextTask();
    const asked = requests.find((r) => r.path === "/orders/x");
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

function renderSheet(o: Order) {
  const updates: Order[] = [];
  const closed = vi.fn();
  const view = render(
    <>
      <OrderDetailSheet order={o} onClose={closed} onUpdated={(u) => updates.push(u)} />
      <AlertHost />
    </>,
  );
  return { updates, closed, view };
}
const pressAlertButton = async (text: string) => {
  const current = getCurrent();
  const button = current?.buttons?.find((b) => b.text === text);
  expect(button, `alert button ${text}`).toBeTruthy();
  await act(async () => dismissAlert(button));
};
const patches = () => requests.filter((r) => r.method === "patch");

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
    answer = (method, path) => (method === "get" && path === "/orders/a" ? paidAtB : undefined);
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
    await waitFor(() => expect(requests.some((r) => r.path === "/loyalty/cards/find-or-create")).toBe(true));
    const lookup = requests.find((r) => r.path === "/loyalty/cards/find-or-create");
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
      expect(requests.filter((r) => r.path === "/loyalty/cards/find-or-create")).toHaveLength(2),
    );
    const second = requests.filter((r) => r.path === "/loyalty/cards/find-or-create")[1];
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
