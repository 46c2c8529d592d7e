import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AlertHost } from "@/components/AlertHost";
import type { QueueEntry, Reservation, Table, TableSession } from "@/models/tables";
import { SessionQueries } from "@/queries/core";
import { api } from "@/services/api/api";
import { TestSafeArea } from "@/test/TestSafeArea";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { TablesScreen } from "./TablesScreen";

const who = vi.hoisted(() => ({
  role: "STAFF",
  features: { orders: true, pos: true, billiard: true } as Record<string, boolean>,
  store: { id: "s1", name: "Port" },
}));
vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({ currentUser: { role: who.role }, hasFeature: (k: string) => who.features[k] !== false }),
}));
const till = vi.hoisted(() => ({ setActiveShift: vi.fn(), setDevice: vi.fn() }));
vi.mock("@/context/PosContext", () => ({
  usePos: () => ({
    activeStore: who.store,
    activeShift: { id: "shf_1", status: "OPEN" },
    device: { id: "dev_1", name: "Caisse" },
    setActiveShift: till.setActiveShift,
    setDevice: till.setDevice,
  }),
}));
vi.mock("@/screens/ShiftOpenScreen", () => ({ ShiftOpenScreen: () => "Ouverture de caisse" }));
const navigate = vi.hoisted(() => vi.fn());
vi.mock("@react-navigation/native", () => ({ useNavigation: () => ({ navigate }) }));
const spoken = vi.hoisted(() => [] as string[]);
vi.mock("@/utils/announcements", () => ({
  speak: (text: string) => {
    spoken.push(text);
    return Promise.resolve();
  },
  startAnnouncementText: (t: string, c?: string) => `start ${t}${c ? ` ${c}` : ""}`,
  reminderAnnouncementText: (t: string) => `reminder ${t}`,
  endAnnouncementText: (t: string) => `end ${t}`,
}));

const MIN = 60_000;
const ago = (minutes: number) => new Date(Date.now() - minutes * MIN).toISOString();

interface Pending {
  method: string;
  path: string;
  arg: unknown;
  answer: (data: unknown) => void;
  refuse: (error: string) => void;
  /** The answer never comes back in time. */
  lose: () => void;
}
let requests: Pending[];
/** Answers a request at once when it returns something (FAILS: a failure); otherwise it waits for the test. */
let route: (method: string, path: string, arg: unknown) => unknown;
const FAILS = Symbol("fails");
let tables: Table[];
let queue: QueueEntry[];
let reservations: Reservation[];
let openOrders: { id: string; reference: string; customerName: string; total: number }[];

beforeEach(() => {
  requests = [];
  spoken.length = 0;
  navigate.mockReset();
  till.setActiveShift.mockReset();
  till.setDevice.mockReset();
  who.role = "STAFF";
  who.features = { orders: true, pos: true, billiard: true };
  who.store = { id: "s1", name: "Port" };
  tables = [];
  queue = [];
  reservations = [];
  openOrders = [];
  route = (method, path) => {
    if (method === "get" && path === "/tables/open-orders") return openOrders;
    if (method === "get" && path === "/tables") return tables;
    if (method === "get" && path === "/tables/queue") return queue;
    if (method === "get" && path === "/tables/reservations") return reservations;
    return undefined;
  };
  for (const method of ["get", "post", "patch", "put", "delete"] as const) {
    vi.spyOn(api, method).mockImplementation(((path: string, arg: unknown) => {
      const immediate = route(method, path, arg);
      if (immediate === FAILS) {
        requests.push({ method, path, arg, answer: () => {}, refuse: () => {}, lose: () => {} });
        return Promise.resolve({
          ok: false,
          status: 500,
          data: { error: "Base indisponible" },
          problem: "SERVER_ERROR",
        });
      }
      if (immediate !== undefined) {
        requests.push({ method, path, arg, answer: () => {}, refuse: () => {}, lose: () => {} });
        return Promise.resolve({ ok: true, status: 200, data: { data: immediate }, problem: null });
      }
      return new Promise((resolve) => {
        requests.push({
          method,
          path,
          arg,
          answer: (data) => resolve({ ok: true, status: 200, data: { data }, problem: null }),
          refuse: (error) => resolve({ ok: false, status: 409, data: { error }, problem: "CLIENT_ERROR" }),
          lose: () => resolve({ ok: false, problem: "TIMEOUT_ERROR" }),
        });
      });
    }) as never);
  }
  if (getCurrent()) dismissAlert();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function shown() {
  return (
    <SessionQueries session="test">
      <TestSafeArea>
        <TablesScreen />
        <AlertHost />
      </TestSafeArea>
    </SessionQueries>
  );
}
function draw() {
  return render(shown());
}

const posts = (path: string) => requests.filter((r) => r.method === "post" && r.path === path);
const alertBox = () => screen.getByRole("alert");
async function pressInAlert(title: string, button: string) {
  const box = await screen.findByRole("alert");
  expect(within(box).getByText(title)).toBeTruthy();
  fireEvent.click(within(box).getByText(button));
}

function running(id: string, name: string, minutesAgo: number, extra: Partial<TableSession> = {}): Table {
  return {
    id,
    name,
    tiers: [],
    sessions: [
      {
        id: `tss_${id}`,
        status: "RUNNING",
        startedAt: ago(minutesAgo),
        expectedDurationMinutes: 60,
        orderId: `ord_${id}`,
        order: { customerName: "Rivo" },
        ...extra,
      },
    ],
  };
}

describe("the table cards", () => {
  it("stops and bills a session, then opens its order in the orders tab", async () => {
    tables = [running("t1", "Table 1", 75)];
    draw();
    const card = await screen.findByTestId("table-card-Table 1");
    expect(within(card).getByText("● Occupée · 1h15")).toBeTruthy();
    expect(within(card).getByText("👤 Rivo")).toBeTruthy();
    expect(within(card).getByText("Devrait déjà être libre")).toBeTruthy();
    // A cashier cannot cancel a session.
    expect(within(card).queryByText("Annuler")).toBeNull();

    fireEvent.click(within(card).getByText("Arrêter & facturer"));
    await pressInAlert("Arrêter le billard", "Arrêter & facturer");
    await waitFor(() => expect(posts("/tables/sessions/tss_t1/stop")).toHaveLength(1));
    const stop = posts("/tables/sessions/tss_t1/stop")[0];
    // While the stop runs its button is busy and a second press sends nothing.
    expect(within(card).getByLabelText("Arrêter & facturer").getAttribute("aria-busy")).toBe("true");
    await act(async () => stop.answer({ orderId: "ord_t1" }));
    const box = await screen.findByRole("alert");
    expect(within(box).getByText(/^1h15 — 0\sAr ajoutés à la commande\.$/)).toBeTruthy();
    expect(spoken).toContain("end Table 1");
    fireEvent.click(within(box).getByText("Encaisser maintenant"));
    expect(navigate).toHaveBeenCalledWith("OrdersTab", { orderId: "ord_t1" });
  });

  it("a stop whose answer was lost, pressed again, reads back the bill and bills nothing twice", async () => {
    tables = [running("t1", "Table 1", 75)];
    route = (
      (base) => (method: string, path: string, arg: unknown) =>
        path.startsWith("/intents/")
          ? { state: "recorded", status: 200, answer: { data: { billedPrice: 15000, orderId: "ord_t1" } } }
          : base(method, path, arg)
    )(route);
    draw();
    const card = await screen.findByTestId("table-card-Table 1");
    fireEvent.click(within(card).getByText("Arrêter & facturer"));
    await pressInAlert("Arrêter le billard", "Arrêter & facturer");
    await waitFor(() => expect(posts("/tables/sessions/tss_t1/stop")).toHaveLength(1));
    await act(async () => posts("/tables/sessions/tss_t1/stop")[0].lose());
    await pressInAlert("Erreur", "OK");
    fireEvent.click(within(card).getByText("Arrêter & facturer"));
    await pressInAlert("Arrêter le billard", "Arrêter & facturer");
    const box = await screen.findByRole("alert");
    expect(within(box).getByText(/^Table 1 : 15\s000\sAr ajoutés à la commande\.$/u)).toBeTruthy();
    expect(posts("/tables/sessions/tss_t1/stop")).toHaveLength(1);
  });

  it("hides what leads to a tab this user is not given, and lets an administrator cancel", async () => {
    who.features = { orders: false, pos: false, billiard: true };
    who.role = "ADMIN";
    tables = [running("t1", "Table 1", 10)];
    draw();
    const card = await screen.findByTestId("table-card-Table 1");
    expect(within(card).queryByText("+ Ajouter des articles")).toBeNull();
    fireEvent.click(within(card).getByText("Annuler"));
    await pressInAlert("Annuler la session", "Oui, annuler");
    await waitFor(() => expect(posts("/tables/sessions/tss_t1/cancel")).toHaveLength(1));
    await act(async () => posts("/tables/sessions/tss_t1/cancel")[0].answer({}));

    fireEvent.click(within(card).getByText("Arrêter & facturer"));
    await pressInAlert("Arrêter le billard", "Arrêter & facturer");
    await waitFor(() => expect(posts("/tables/sessions/tss_t1/stop")).toHaveLength(1));
    await act(async () =>
      posts("/tables/sessions/tss_t1/stop")[0].answer({ billedPrice: 12500, orderId: "o" }),
    );
    const box = await screen.findByRole("alert");
    expect(within(box).queryByText("Encaisser maintenant")).toBeNull();
    expect(within(box).getByText("Plus tard")).toBeTruthy();
  });

  it("starts a free table with the chosen play time and announces it", async () => {
    tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    draw();
    const card = await screen.findByTestId("table-card-Table 1");
    fireEvent.click(within(card).getByText("Démarrer"));
    const sheet = await screen.findByTestId("start-sheet");
    fireEvent.click(within(sheet).getByText("1h30"));
    fireEvent.click(within(sheet).getByText("Nouvelle commande"));
    await waitFor(() => expect(posts("/tables/t1/sessions/start")).toHaveLength(1));
    expect(posts("/tables/t1/sessions/start")[0].arg).toEqual({
      shiftId: "shf_1",
      deviceId: "dev_1",
      expectedDurationMinutes: 90,
    });
    await act(async () => posts("/tables/t1/sessions/start")[0].answer({}));
    await waitFor(() => expect(spoken).toEqual(["start Table 1"]));
  });

  it("speaks the ten-minute reminder once per session, across reloads", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    tables = [running("t1", "Table 1", 51), running("t2", "Table 2", 30)];
    draw();
    await screen.findByTestId("table-card-Table 1");
    await waitFor(() => expect(spoken).toEqual(["reminder Table 1"]));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(20_000);
    });
    await waitFor(() => expect(requests.filter((r) => r.path === "/tables").length).toBeGreaterThan(1));
    expect(spoken).toEqual(["reminder Table 1"]);
  });

  it("↻ beside the title reads the lists again, and takes no press while a read runs", async () => {
    tables = [{ id: "t1", name: "Port 1", tiers: [] }];
    draw();
    await screen.findByTestId("table-card-Port 1");
    const reads = () => requests.filter((r) => r.path === "/tables").length;
    expect(reads()).toBe(1);
    route = (method, path) => (path === "/tables" ? undefined : method === "get" ? [] : undefined);
    fireEvent.click(screen.getByTestId("tables-reload"));
    await waitFor(() => expect(reads()).toBe(2));
    expect(screen.getByTestId("tables-reload").getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(screen.getByTestId("tables-reload"));
    expect(reads()).toBe(2);
    const held = requests.filter((r) => r.path === "/tables").at(-1);
    await act(async () => held?.answer([{ id: "t1", name: "Port 1", tiers: [] }]));
    await waitFor(() =>
      expect(screen.getByTestId("tables-reload").getAttribute("aria-disabled")).not.toBe("true"),
    );
  });

  it("↻ stays pressable while only the timer's reloads run, however long they take", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    tables = [{ id: "t1", name: "Port 1", tiers: [] }];
    draw();
    await screen.findByTestId("table-card-Port 1");
    // every read from now on hangs: the next tick waits for the read still on its way
    route = () => undefined;
    act(() => vi.advanceTimersByTime(20_000));
    await waitFor(() => expect(requests.filter((r) => r.path === "/tables")).toHaveLength(2));
    act(() => vi.advanceTimersByTime(20_000));
    act(() => vi.advanceTimersByTime(20_000));
    expect(requests.filter((r) => r.path === "/tables")).toHaveLength(2);
    const reload = screen.getByTestId("tables-reload");
    expect(reload.getAttribute("aria-disabled")).not.toBe("true");
    fireEvent.click(reload);
    // (waitFor polls with the faked interval: a real pause lets the press's reload go)
    await act(() => new Promise((done) => setTimeout(done, 50)));
    expect(requests.filter((r) => r.path === "/tables")).toHaveLength(3);
    expect(screen.getByTestId("tables-reload").getAttribute("aria-disabled")).toBe("true");
  });

  it("shows the tables of a reload still answering when the next 20 s reload starts", async () => {
    // Only the screen's timers are fake: the reload comes when the test moves them.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    route = () => undefined;
    draw();
    const held = async (path: string, n: number) => {
      await waitFor(() => expect(requests.filter((r) => r.path === path)).toHaveLength(n));
      return requests.filter((r) => r.path === path)[n - 1];
    };
    const firstTables = await held("/tables", 1);
    await act(async () => firstTables.answer([{ id: "t1", name: "Table 1", tiers: [], sessions: [] }]));
    await act(async () => (await held("/tables/queue", 1)).answer([]));
    const firstBookings = await held("/tables/reservations", 1);
    act(() => vi.advanceTimersByTime(20_000));
    await held("/tables", 2);
    await act(async () => firstBookings.answer([]));
    expect(await screen.findByTestId("table-card-Table 1")).toBeTruthy();
  });

  it("drops the tables of a store left behind when they answer late", async () => {
    route = (method, path, arg) => {
      if (method === "get" && path === "/tables" && (arg as { storeId: string }).storeId === "s1")
        return undefined;
      if (method === "get" && path === "/tables") return [{ id: "t2", name: "Gare 1", tiers: [] }];
      return [];
    };
    const view = draw();
    await waitFor(() => expect(requests.find((r) => r.path === "/tables")).toBeTruthy());
    const held = requests.find((r) => r.path === "/tables");
    who.store = { id: "s2", name: "Gare" };
    view.rerender(shown());
    expect(await screen.findByTestId("table-card-Gare 1")).toBeTruthy();
    await act(async () => held?.answer([{ id: "t1", name: "Port 1", tiers: [] }]));
    expect(screen.queryByTestId("table-card-Port 1")).toBeNull();
    expect(screen.getByTestId("table-card-Gare 1")).toBeTruthy();
  });
});

describe("a failed load of the tables screen", () => {
  const failing = (which: string) => {
    const base = route;
    route = (method, path, arg) => (method === "get" && path === which ? FAILS : base(method, path, arg));
  };
  it.each([
    ["the tables", "/tables", "Aucune table configurée pour ce magasin."],
    ["the queue", "/tables/queue", "Personne en attente ni de réservation."],
    ["the bookings", "/tables/reservations", "Personne en attente ni de réservation."],
  ])("of %s shows its failure with Réessayer, never an empty list", async (_case, path, emptyText) => {
    tables = path === "/tables" ? [] : [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    failing(path);
    draw();
    const band = await screen.findByText(/Base indisponible/);
    expect(band.closest("[role=alert]")).toBeTruthy();
    expect(screen.queryByText(emptyText)).toBeNull();
    const loads = requests.filter((r) => r.path === path).length;
    route = (method, p) =>
      method === "get" && p === "/tables" ? [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }] : [];
    fireEvent.click(within(band.closest("[role=alert]") as HTMLElement).getByText("Réessayer"));
    await waitFor(() => expect(requests.filter((r) => r.path === path).length).toBeGreaterThan(loads));
    await waitFor(() => expect(screen.queryByText(/Base indisponible/)).toBeNull());
    expect(screen.getByTestId("table-card-Table 1")).toBeTruthy();
  });

  it("a failed reload keeps the tables and the queue shown, with the failure", async () => {
    tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    queue = [{ id: "que_1", name: "Rivo", expectedDurationMinutes: 60, createdAt: ago(5) }];
    draw();
    await screen.findByTestId("queue-row-Rivo");
    route = (method) => (method === "get" ? FAILS : undefined);
    fireEvent.click(screen.getByTestId("tables-reload"));
    await screen.findAllByText(/Base indisponible/);
    expect(screen.getByTestId("table-card-Table 1")).toBeTruthy();
    expect(screen.getByTestId("queue-row-Rivo")).toBeTruthy();
  });

  it("the order picker shows a failed load of the open orders with Réessayer, never no order", async () => {
    tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    failing("/tables/open-orders");
    draw();
    fireEvent.click(within(await screen.findByTestId("table-card-Table 1")).getByText("Démarrer"));
    fireEvent.click(within(await screen.findByTestId("start-sheet")).getByText("Commande existante"));
    const picker = await screen.findByTestId("order-picker");
    await within(picker).findByText(/Base indisponible/);
    expect(within(picker).queryByText("Aucune commande ouverte pour ce magasin.")).toBeNull();
    openOrders = [{ id: "o1", reference: "CMD-0001", customerName: "Rivo", total: 5000 }];
    route = (method, p) => (method === "get" && p === "/tables/open-orders" ? openOrders : []);
    fireEvent.click(within(picker).getByText("Réessayer"));
    expect(await within(picker).findByText(/CMD-0001/)).toBeTruthy();
  });
});

describe("a write in flight, across its sheet closed and opened again", () => {
  it("the queue form reopened while its customer is added shows it running, sends nothing more, and is emptied once added", async () => {
    tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    draw();
    const openForm = async () => {
      fireEvent.click(await screen.findByTestId("queue-add"));
      await pressInAlert("Ajouter", "File d'attente");
      return screen.findByTestId("queue-form");
    };
    let form = await openForm();
    fireEvent.change(within(form).getByLabelText("Nom *"), { target: { value: "Rivo" } });
    fireEvent.click(within(form).getByText("Ajouter"));
    await waitFor(() => expect(posts("/tables/queue")).toHaveLength(1));
    fireEvent.click(within(form).getByText("Annuler"));
    form = await openForm();
    const add = within(form).getByRole("button", { name: "Ajouter" });
    expect(add.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(add);
    expect(posts("/tables/queue")).toHaveLength(1);
    expect((within(form).getByLabelText("Nom *") as HTMLInputElement).value).toBe("Rivo");
    fireEvent.click(within(form).getByText("Annuler"));
    await act(async () => posts("/tables/queue")[0].answer({ id: "que_1" }));
    form = await openForm();
    expect((within(form).getByLabelText("Nom *") as HTMLInputElement).value).toBe("");
    expect(within(form).getByRole("button", { name: "Ajouter" }).getAttribute("aria-busy")).not.toBe("true");
  });

  it("a table's start stays busy on its card across the screen drawn again, and is sent once", async () => {
    tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    const view = draw();
    fireEvent.click(within(await screen.findByTestId("table-card-Table 1")).getByText("Démarrer"));
    fireEvent.click(within(await screen.findByTestId("start-sheet")).getByText("Nouvelle commande"));
    await waitFor(() => expect(posts("/tables/t1/sessions/start")).toHaveLength(1));
    // The tables tab left and come back to: the same session's store.
    view.rerender(<SessionQueries session="test">{null}</SessionQueries>);
    view.rerender(shown());
    const card = await screen.findByTestId("table-card-Table 1");
    const start = within(card).getByRole("button", { name: "Démarrer" });
    expect(start.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(start);
    expect(screen.queryByTestId("start-sheet")).toBeNull();
    expect(posts("/tables/t1/sessions/start")).toHaveLength(1);
  });
});

describe("the queue and reservations column", () => {
  /** One free table, and Rivo waiting with the order CMD-0009 linked. */
  const waitingWithOrder = () => {
    tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    queue = [
      {
        id: "que_1",
        name: "Rivo",
        expectedDurationMinutes: 90,
        createdAt: ago(5),
        orderId: "ord_9",
        order: { id: "ord_9", reference: "CMD-0009", total: 7000 },
      },
    ];
  };

  it("seats the customer and starts the table in one request, with the linked order", async () => {
    waitingWithOrder();
    route = (
      (base) => (method: string, path: string, arg: unknown) =>
        method === "get" && path === "/orders/ord_9"
          ? { id: "ord_9", status: "DELIVERED", paymentStatus: "UNPAID" }
          : base(method, path, arg)
    )(route);
    draw();
    const row = await screen.findByTestId("queue-row-Rivo");
    expect(within(row).getByText("Table 1 disponible maintenant")).toBeTruthy();
    fireEvent.click(within(row).getByText("Placé"));
    fireEvent.click(within(await screen.findByTestId("table-chooser")).getByText("Table 1"));
    // a served order still unpaid takes the table's time: the seat goes with it
    await waitFor(() => expect(posts("/tables/queue/que_1/seat")).toHaveLength(1));
    expect(posts("/tables/queue/que_1/seat")[0].arg).toEqual({
      tableId: "t1",
      shiftId: "shf_1",
      deviceId: "dev_1",
      customerName: "Rivo",
      orderId: "ord_9",
      expectedDurationMinutes: 90,
    });
    await act(async () => posts("/tables/queue/que_1/seat")[0].answer({}));
    await waitFor(() => expect(spoken).toEqual(["start Table 1 Rivo"]));
    expect(posts("/tables/t1/sessions/start")).toEqual([]);
    expect(posts("/tables/queue/que_1/resolve")).toEqual([]);
  });

  it.each([
    ["a waiting customer", "queue-row-Rivo", "Placé", "/tables/queue/que_1/seat", "Rivo est déjà placé(e)"],
    [
      "a booking",
      "reservation-row-Soa",
      "Démarrer",
      "/tables/reservations/res_1/start",
      "Cette réservation est déjà arrivée",
    ],
  ])(
    "%s seated by another till meanwhile: the refusal is told in French and the lists are asked again",
    async (_case, rowId, button, path, refusal) => {
      waitingWithOrder();
      queue[0] = { ...queue[0], orderId: undefined, order: undefined };
      reservations = [
        {
          id: "res_1",
          storeId: "s1",
          name: "Soa",
          reservedFor: new Date().toISOString(),
          status: "PENDING",
          expectedDurationMinutes: 60,
          createdAt: ago(60),
        },
      ];
      draw();
      fireEvent.click(within(await screen.findByTestId(rowId)).getByText(button));
      fireEvent.click(within(await screen.findByTestId("table-chooser")).getByText("Table 1"));
      await waitFor(() => expect(posts(path)).toHaveLength(1));
      // The other till seated them: the lists the back-end gives now have neither.
      queue = [];
      reservations = [];
      const loads = requests.filter((r) => r.method === "get" && r.path === "/tables/queue").length;
      await act(async () => posts(path)[0].refuse(refusal));
      const box = await screen.findByRole("alert");
      expect(box.textContent).toContain(refusal);
      expect(box.textContent).not.toContain("Retirer");
      expect(box.textContent).not.toContain("a démarré");
      expect(requests.filter((r) => r.method === "get" && r.path === "/tables/queue").length).toBeGreaterThan(
        loads,
      );
      await waitFor(() => expect(screen.queryByTestId(rowId)).toBeNull());
      expect(posts("/tables/t1/sessions/start")).toEqual([]);
      expect(spoken).toEqual([]);
    },
  );

  it.each([
    ["a table's start", "card"],
    ["a waiting customer's seating", "queue"],
  ])("lets a shift closed elsewhere go on %s, and shows the opening", async (_case, where) => {
    waitingWithOrder();
    queue[0] = { ...queue[0], orderId: undefined, order: undefined };
    draw();
    if (where === "card") {
      fireEvent.click(within(await screen.findByTestId("table-card-Table 1")).getByText("Démarrer"));
      fireEvent.click(within(await screen.findByTestId("start-sheet")).getByText("Nouvelle commande"));
    } else {
      fireEvent.click(within(await screen.findByTestId("queue-row-Rivo")).getByText("Placé"));
      fireEvent.click(within(await screen.findByTestId("table-chooser")).getByText("Table 1"));
    }
    const path = where === "card" ? "/tables/t1/sessions/start" : "/tables/queue/que_1/seat";
    await waitFor(() => expect(posts(path)).toHaveLength(1));
    await act(async () => posts(path)[0].refuse("Cette période de travail est fermée"));
    await screen.findByText("Ouverture de caisse");
    expect(till.setActiveShift).toHaveBeenCalledWith(null);
    expect(getCurrent()).toMatchObject({ title: "Période de travail libérée" });
  });

  it("keeps the customer in the queue when the start is refused", async () => {
    waitingWithOrder();
    queue[0] = { ...queue[0], orderId: undefined, order: undefined };
    draw();
    fireEvent.click(within(await screen.findByTestId("queue-row-Rivo")).getByText("Placé"));
    fireEvent.click(within(await screen.findByTestId("table-chooser")).getByText("Table 1"));
    await waitFor(() => expect(posts("/tables/queue/que_1/seat")).toHaveLength(1));
    await act(async () => posts("/tables/queue/que_1/seat")[0].refuse("Cette table est déjà occupée"));
    await pressInAlert("Erreur", "OK");
    expect(screen.getByTestId("queue-row-Rivo")).toBeTruthy();
    expect(spoken).toEqual([]);
  });

  it.each([
    ["paid", { paymentStatus: "PAID", status: "DELIVERED" }],
    ["cancelled", { paymentStatus: "UNPAID", status: "CANCELLED" }],
  ])("offers a new order when the linked order was %s meanwhile", async (_case, order) => {
    waitingWithOrder();
    route = (
      (base) => (method: string, path: string, arg: unknown) =>
        method === "get" && path === "/orders/ord_9" ? { id: "ord_9", ...order } : base(method, path, arg)
    )(route);
    draw();
    const row = await screen.findByTestId("queue-row-Rivo");
    fireEvent.click(within(row).getByText("Placé"));
    fireEvent.click(within(await screen.findByTestId("table-chooser")).getByText("Table 1"));
    const box = await screen.findByRole("alert");
    expect(within(box).getByText("Commande fermée")).toBeTruthy();
    expect(box.textContent).toContain(
      'La commande CMD-0009 de "Rivo" a été payée ou annulée. Démarrer Table 1 avec une nouvelle commande ?',
    );
    expect(requests.filter((r) => r.method === "post")).toEqual([]);

    fireEvent.click(within(box).getByText("Nouvelle commande"));
    await waitFor(() => expect(posts("/tables/queue/que_1/seat")).toHaveLength(1));
    expect(posts("/tables/queue/que_1/seat")[0].arg).toEqual({
      tableId: "t1",
      shiftId: "shf_1",
      deviceId: "dev_1",
      customerName: "Rivo",
      orderId: undefined,
      expectedDurationMinutes: 90,
    });
    await act(async () => posts("/tables/queue/que_1/seat")[0].answer({}));
    await waitFor(() => expect(spoken).toEqual(["start Table 1 Rivo"]));
  });

  it("says a party size the back-end refuses in French, naming the field, and keeps the form", async () => {
    tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    draw();
    fireEvent.click(await screen.findByTestId("queue-add"));
    await pressInAlert("Ajouter", "File d'attente");
    const form = await screen.findByTestId("queue-form");
    fireEvent.change(within(form).getByLabelText("Nom *"), { target: { value: "Rivo" } });
    fireEvent.change(within(form).getByLabelText("Nombre de personnes (optionnel)"), {
      target: { value: "60" },
    });
    fireEvent.click(within(form).getByText("Ajouter"));
    await waitFor(() => expect(posts("/tables/queue")).toHaveLength(1));
    expect(posts("/tables/queue")[0].arg).toMatchObject({ name: "Rivo", partySize: 60 });
    await act(async () => posts("/tables/queue")[0].refuse("Valeur invalide pour partySize"));
    const box = await screen.findByRole("alert");
    expect(box.textContent).toContain("Valeur invalide pour « Nombre de personnes »");
    expect(box.textContent).not.toContain("partySize");
    expect(screen.getByTestId("queue-form")).toBeTruthy();
  });

  it("checks a booking for today against today's bookings while another day is shown", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 2, 16, 10, 0));
    const today = "2026-03-16";
    tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    const todays: Reservation = {
      id: "res_1",
      storeId: "s1",
      name: "Soa",
      reservedFor: new Date(2026, 2, 16, 12, 0).toISOString(),
      status: "PENDING",
      expectedDurationMinutes: 60,
      createdAt: new Date(2026, 2, 15, 9, 0).toISOString(),
    };
    route = (method, path, arg) => {
      if (method === "get" && path === "/tables") return tables;
      if (method === "get" && path === "/tables/queue") return [];
      if (method === "get" && path === "/tables/reservations")
        return (arg as { date: string }).date === today ? [todays] : [];
      if (method === "post") return {};
      return undefined;
    };
    draw();
    await screen.findByTestId("table-card-Table 1");
    fireEvent.click(screen.getByLabelText("Jour suivant"));
    await screen.findByText("Aucune réservation ce jour-là.");

    fireEvent.click(screen.getByTestId("queue-add"));
    await pressInAlert("Ajouter", "Réservation");
    const form = await screen.findByTestId("reservation-form");
    const date = within(form).getByTestId("reservation-date") as HTMLInputElement;
    expect(date.value).toBe("17/03/2026");
    fireEvent.change(date, { target: { value: "16032026" } });
    expect(date.value).toBe("16/03/2026");
    fireEvent.change(within(form).getByLabelText("Nom *"), { target: { value: "Hery" } });
    fireEvent.change(within(form).getByLabelText("Nombre de personnes (optionnel)"), {
      target: { value: "deux" },
    });
    fireEvent.click(within(form).getByTestId("reservation-time"));
    const picker = await screen.findByTestId("time-picker");
    fireEvent.click(within(picker).getByText("12"));
    fireEvent.click(within(picker).getByText("30"));
    fireEvent.click(within(picker).getByText("Valider"));

    // Letters in the party size are refused before anything is sent.
    fireEvent.click(within(form).getByText("Réserver"));
    await pressInAlert("Nombre de personnes invalide", "OK");
    fireEvent.change(within(form).getByLabelText("Nombre de personnes (optionnel)"), {
      target: { value: " 2 " },
    });

    const asked = requests.filter((r) => r.path === "/tables/reservations").length;
    fireEvent.click(within(form).getByText("Réserver"));
    const box = await screen.findByRole("alert");
    expect(within(box).getByText("Créneau non disponible")).toBeTruthy();
    expect(box.textContent).toContain("Aucune table ne sera libre à 12:30");
    expect(box.textContent).toContain("Prochain créneau réaliste : ~13:00 (Table 1).");
    const todaysLoad = requests.filter((r) => r.path === "/tables/reservations").slice(asked);
    expect(todaysLoad.map((r) => (r.arg as { date: string }).date)).toEqual([today]);
    expect(posts("/tables/reservations")).toHaveLength(0);

    fireEvent.click(within(alertBox()).getByText("Utiliser 13:00"));
    await waitFor(() => expect(posts("/tables/reservations")).toHaveLength(1));
    expect(posts("/tables/reservations")[0].arg).toEqual({
      storeId: "s1",
      name: "Hery",
      partySize: 2,
      reservedFor: new Date(2026, 2, 16, 13, 0).toISOString(),
      expectedDurationMinutes: 60,
    });
    await waitFor(() => expect(screen.queryByTestId("reservation-form")).toBeNull());
  });
});

describe("a write of the tables screen refused once the screen has gone", () => {
  const free = (): Table => ({ id: "t1", name: "Table 1", tiers: [], sessions: [] });
  it.each<{ write: string; shown: () => void; press: () => Promise<void>; path: string; told: string }>([
    {
      write: "a table's start",
      shown: () => {
        tables = [free()];
      },
      press: async () => {
        fireEvent.click(within(await screen.findByTestId("table-card-Table 1")).getByText("Démarrer"));
        fireEvent.click(within(await screen.findByTestId("start-sheet")).getByText("Nouvelle commande"));
      },
      path: "/tables/t1/sessions/start",
      told: "Démarrage de Table 1 refusé : Cette table est déjà occupée",
    },
    {
      write: "a session's stop",
      shown: () => {
        tables = [running("t1", "Table 1", 30)];
      },
      press: async () => {
        fireEvent.click(
          within(await screen.findByTestId("table-card-Table 1")).getByText("Arrêter & facturer"),
        );
        await pressInAlert("Arrêter le billard", "Arrêter & facturer");
      },
      path: "/tables/sessions/tss_t1/stop",
      told: "Arrêt de Table 1 refusé : Cette table est déjà occupée",
    },
    {
      write: "a waiting customer's seating",
      shown: () => {
        tables = [free()];
        queue = [{ id: "que_1", name: "Rivo", expectedDurationMinutes: 60, createdAt: ago(5) }];
      },
      press: async () => {
        fireEvent.click(within(await screen.findByTestId("queue-row-Rivo")).getByText("Placé"));
        fireEvent.click(within(await screen.findByTestId("table-chooser")).getByText("Table 1"));
      },
      path: "/tables/queue/que_1/seat",
      told: "Placement de Rivo sur Table 1 refusé : Cette table est déjà occupée",
    },
  ])("$write is told, naming what it was sent for", async ({ shown, press, path, told }) => {
    shown();
    const view = draw();
    await press();
    await waitFor(() => expect(posts(path)).toHaveLength(1));
    view.unmount();
    await act(async () => posts(path)[0].refuse("Cette table est déjà occupée"));
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: told });
  });
});
