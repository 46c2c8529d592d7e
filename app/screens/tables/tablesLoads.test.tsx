/**
 * The loads of the tables screen: ↻ and the 20 s reloads, a late answer for a store left behind, and a failed load shown with "Réessayer", never as an empty list.
 */
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ago, draw, FAILS, server, shown, stubTablesServer, unstubTablesServer, who } from "./tablesTestKit";

beforeEach(stubTablesServer);
afterEach(unstubTablesServer);

describe("the reloads of the tables screen", () => {
  it("↻ beside the title reads the lists again, and takes no press while a read runs", async () => {
    server.tables = [{ id: "t1", name: "Port 1", tiers: [] }];
    draw();
    await screen.findByTestId("table-card-Port 1");
    const reads = () => server.requests.filter((r) => r.path === "/tables").length;
    expect(reads()).toBe(1);
    server.route = (method, path) => (path === "/tables" ? undefined : method === "get" ? [] : undefined);
    fireEvent.click(screen.getByTestId("tables-reload"));
    await waitFor(() => expect(reads()).toBe(2));
    expect(screen.getByTestId("tables-reload").getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(screen.getByTestId("tables-reload"));
    expect(reads()).toBe(2);
    const held = server.requests.filter((r) => r.path === "/tables").at(-1);
    await act(async () => held?.resolve([{ id: "t1", name: "Port 1", tiers: [] }]));
    await waitFor(() =>
      expect(screen.getByTestId("tables-reload").getAttribute("aria-disabled")).not.toBe("true"),
    );
  });

  it("↻ stays pressable while only the timer's reloads run, however long they take", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    server.tables = [{ id: "t1", name: "Port 1", tiers: [] }];
    draw();
    await screen.findByTestId("table-card-Port 1");
    // every read from now on hangs: the next tick waits for the read still on its way
    server.route = () => undefined;
    act(() => vi.advanceTimersByTime(20_000));
    await waitFor(() => expect(server.requests.filter((r) => r.path === "/tables")).toHaveLength(2));
    act(() => vi.advanceTimersByTime(20_000));
    act(() => vi.advanceTimersByTime(20_000));
    expect(server.requests.filter((r) => r.path === "/tables")).toHaveLength(2);
    const reload = screen.getByTestId("tables-reload");
    expect(reload.getAttribute("aria-disabled")).not.toBe("true");
    fireEvent.click(reload);
    // (waitFor polls with the faked interval: a real pause lets the press's reload go)
    await act(() => new Promise((done) => setTimeout(done, 50)));
    expect(server.requests.filter((r) => r.path === "/tables")).toHaveLength(3);
    expect(screen.getByTestId("tables-reload").getAttribute("aria-disabled")).toBe("true");
  });

  it("shows the tables of a reload still answering when the next 20 s reload starts", async () => {
    // Only the screen's timers are fake: the reload comes when the test moves them.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    server.route = () => undefined;
    draw();
    const held = async (path: string, n: number) => {
      await waitFor(() => expect(server.requests.filter((r) => r.path === path)).toHaveLength(n));
      return server.requests.filter((r) => r.path === path)[n - 1];
    };
    const firstTables = await held("/tables", 1);
    await act(async () => firstTables.resolve([{ id: "t1", name: "Table 1", tiers: [], sessions: [] }]));
    await act(async () => (await held("/tables/queue", 1)).resolve([]));
    const firstBookings = await held("/tables/reservations", 1);
    act(() => vi.advanceTimersByTime(20_000));
    await held("/tables", 2);
    await act(async () => firstBookings.resolve([]));
    expect(await screen.findByTestId("table-card-Table 1")).toBeTruthy();
  });

  it("drops the tables of a store left behind when they answer late", async () => {
    server.route = (method, path, arg) => {
      if (method === "get" && path === "/tables" && (arg as { storeId: string }).storeId === "s1")
        return undefined;
      if (method === "get" && path === "/tables") return [{ id: "t2", name: "Gare 1", tiers: [] }];
      return [];
    };
    const view = draw();
    await waitFor(() => expect(server.requests.find((r) => r.path === "/tables")).toBeTruthy());
    const held = server.requests.find((r) => r.path === "/tables");
    who.store = { id: "s2", name: "Gare" };
    view.rerender(shown());
    expect(await screen.findByTestId("table-card-Gare 1")).toBeTruthy();
    await act(async () => held?.resolve([{ id: "t1", name: "Port 1", tiers: [] }]));
    expect(screen.queryByTestId("table-card-Port 1")).toBeNull();
    expect(screen.getByTestId("table-card-Gare 1")).toBeTruthy();
  });
});

describe("a failed load of the tables screen", () => {
  const failing = (which: string) => {
    const base = server.route;
    server.route = (method, path, arg) =>
      method === "get" && path === which ? FAILS : base(method, path, arg);
  };
  it.each([
    ["the tables", "/tables", "Aucune table configurée pour ce magasin."],
    ["the queue", "/tables/queue", "Personne en attente ni de réservation."],
    ["the bookings", "/tables/reservations", "Personne en attente ni de réservation."],
  ])("of %s shows its failure with Réessayer, never an empty list", async (_case, path, emptyText) => {
    server.tables = path === "/tables" ? [] : [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    failing(path);
    draw();
    const band = await screen.findByText(/Base indisponible/);
    expect(band.closest("[role=alert]")).toBeTruthy();
    expect(screen.queryByText(emptyText)).toBeNull();
    const loads = server.requests.filter((r) => r.path === path).length;
    server.route = (method, p) =>
      method === "get" && p === "/tables" ? [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }] : [];
    fireEvent.click(within(band.closest("[role=alert]") as HTMLElement).getByText("Réessayer"));
    await waitFor(() => expect(server.requests.filter((r) => r.path === path).length).toBeGreaterThan(loads));
    await waitFor(() => expect(screen.queryByText(/Base indisponible/)).toBeNull());
    expect(screen.getByTestId("table-card-Table 1")).toBeTruthy();
  });

  it("a failed reload keeps the tables and the queue shown, with the failure", async () => {
    server.tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    server.queue = [{ id: "que_1", name: "Rivo", expectedDurationMinutes: 60, createdAt: ago(5) }];
    draw();
    await screen.findByTestId("queue-row-Rivo");
    server.route = (method) => (method === "get" ? FAILS : undefined);
    fireEvent.click(screen.getByTestId("tables-reload"));
    await screen.findAllByText(/Base indisponible/);
    expect(screen.getByTestId("table-card-Table 1")).toBeTruthy();
    expect(screen.getByTestId("queue-row-Rivo")).toBeTruthy();
  });

  it("the order picker shows a failed load of the open orders with Réessayer, never no order", async () => {
    server.tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    failing("/tables/open-orders");
    draw();
    fireEvent.click(within(await screen.findByTestId("table-card-Table 1")).getByText("Démarrer"));
    fireEvent.click(within(await screen.findByTestId("start-sheet")).getByText("Commande existante"));
    const picker = await screen.findByTestId("order-picker");
    await within(picker).findByText(/Base indisponible/);
    expect(within(picker).queryByText("Aucune commande ouverte pour ce magasin.")).toBeNull();
    server.openOrders = [{ id: "o1", reference: "CMD-0001", customerName: "Rivo", total: 5000 }];
    server.route = (method, p) => (method === "get" && p === "/tables/open-orders" ? server.openOrders : []);
    fireEvent.click(within(picker).getByText("Réessayer"));
    expect(await within(picker).findByText(/CMD-0001/)).toBeTruthy();
  });
});
