/**
 * The table cards: a session stopped and billed (once, even after a lost answer), cancelled, started, and its reminder spoken once, even behind another tab.
 */
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { Profiler } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LOST_KEYED_TEXT } from "@/hooks/useAction";
import { getCurrent } from "@/utils/Alert";
import {
  draw,
  navigate,
  posts,
  pressInAlert,
  running,
  server,
  shown,
  spoken,
  stubTablesServer,
  unstubTablesServer,
  who,
} from "./tablesTestKit";

beforeEach(stubTablesServer);
afterEach(unstubTablesServer);

describe("the table cards", () => {
  it("stops and bills a session, then opens its order in the orders tab", async () => {
    server.tables = [running("t1", "Table 1", 75)];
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
    await act(async () => stop.resolve({ orderId: "ord_t1" }));
    const box = await screen.findByRole("alert");
    expect(within(box).getByText(/^1h15 — 0\sAr ajoutés à la commande\.$/)).toBeTruthy();
    expect(spoken).toContain("end Table 1");
    fireEvent.click(within(box).getByText("Encaisser maintenant"));
    expect(navigate).toHaveBeenCalledWith("OrdersTab", { orderId: "ord_t1" });
  });

  it("a stop whose answer was lost, pressed again, reads back the bill and bills nothing twice", async () => {
    server.tables = [running("t1", "Table 1", 75)];
    server.route = (
      (base) => (method: string, path: string, arg: unknown) =>
        path.startsWith("/intents/")
          ? { state: "recorded", status: 200, answer: { data: { billedPrice: 15000, orderId: "ord_t1" } } }
          : base(method, path, arg)
    )(server.route);
    draw();
    const card = await screen.findByTestId("table-card-Table 1");
    fireEvent.click(within(card).getByText("Arrêter & facturer"));
    await pressInAlert("Arrêter le billard", "Arrêter & facturer");
    await waitFor(() => expect(posts("/tables/sessions/tss_t1/stop")).toHaveLength(1));
    await act(async () => posts("/tables/sessions/tss_t1/stop")[0].lose());
    expect(getCurrent()).toMatchObject({
      title: "Connexion perdue",
      message: `Arrêt de Table 1 : ${LOST_KEYED_TEXT}`,
    });
    await pressInAlert("Connexion perdue", "OK");
    fireEvent.click(within(card).getByText("Arrêter & facturer"));
    await pressInAlert("Arrêter le billard", "Arrêter & facturer");
    const box = await screen.findByRole("alert");
    expect(within(box).getByText(/^Table 1 : 15\s000\sAr ajoutés à la commande\.$/u)).toBeTruthy();
    expect(posts("/tables/sessions/tss_t1/stop")).toHaveLength(1);
  });

  it("hides what leads to a tab this user is not given, and lets an administrator cancel", async () => {
    who.features = { orders: false, pos: false, billiard: true };
    who.role = "ADMIN";
    server.tables = [running("t1", "Table 1", 10)];
    draw();
    const card = await screen.findByTestId("table-card-Table 1");
    expect(within(card).queryByText("+ Ajouter des articles")).toBeNull();
    fireEvent.click(within(card).getByText("Annuler"));
    await pressInAlert("Annuler la session", "Oui, annuler");
    await waitFor(() => expect(posts("/tables/sessions/tss_t1/cancel")).toHaveLength(1));
    await act(async () => posts("/tables/sessions/tss_t1/cancel")[0].resolve({}));

    fireEvent.click(within(card).getByText("Arrêter & facturer"));
    await pressInAlert("Arrêter le billard", "Arrêter & facturer");
    await waitFor(() => expect(posts("/tables/sessions/tss_t1/stop")).toHaveLength(1));
    await act(async () =>
      posts("/tables/sessions/tss_t1/stop")[0].resolve({ billedPrice: 12500, orderId: "o" }),
    );
    const box = await screen.findByRole("alert");
    expect(within(box).queryByText("Encaisser maintenant")).toBeNull();
    expect(within(box).getByText("Plus tard")).toBeTruthy();
  });

  /** A free Table 1 started from its card for 1h30: its start is sent. */
  async function startFreeTableFor90Minutes() {
    server.tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    draw();
    const card = await screen.findByTestId("table-card-Table 1");
    fireEvent.click(within(card).getByText("Démarrer"));
    const sheet = await screen.findByTestId("start-sheet");
    fireEvent.click(within(sheet).getByText("1h30"));
    fireEvent.click(within(sheet).getByText("Nouvelle commande"));
    await waitFor(() => expect(posts("/tables/t1/sessions/start")).toHaveLength(1));
  }

  it("starts a free table with the chosen play time and announces it", async () => {
    await startFreeTableFor90Minutes();
    expect(posts("/tables/t1/sessions/start")[0].arg).toEqual({
      shiftId: "shf_1",
      deviceId: "dev_1",
      expectedDurationMinutes: 90,
    });
    await act(async () => posts("/tables/t1/sessions/start")[0].resolve({}));
    await waitFor(() => expect(spoken).toEqual(["start Table 1"]));
  });

  it("a start whose answer was lost shows the tables read again, then is told naming the table, sent once", async () => {
    await startFreeTableFor90Minutes();
    // The back-end started it; its answer never comes.
    server.tables = [running("t1", "Table 1", 0)];
    await act(async () => posts("/tables/t1/sessions/start")[0].lose());
    await waitFor(() =>
      expect(getCurrent()).toMatchObject({
        title: "Connexion perdue",
        message: `Démarrage de Table 1 : ${LOST_KEYED_TEXT}`,
      }),
    );
    // Read again before it was told: the card shows the session running, not a free table.
    expect(within(screen.getByTestId("table-card-Table 1")).getByText("Arrêter & facturer")).toBeTruthy();
    expect(posts("/tables/t1/sessions/start")).toHaveLength(1);
    expect(spoken).toEqual([]);
  });

  it("speaks the ten-minute reminder once per session, across reloads", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    server.tables = [running("t1", "Table 1", 51), running("t2", "Table 2", 30)];
    draw();
    await screen.findByTestId("table-card-Table 1");
    await waitFor(() => expect(spoken).toEqual(["reminder Table 1"]));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(20_000);
    });
    await waitFor(() =>
      expect(server.requests.filter((r) => r.path === "/tables").length).toBeGreaterThan(1),
    );
    expect(spoken).toEqual(["reminder Table 1"]);
  });

  it("behind another tab its clock draws nothing, yet the reminder is told; shown again, it reads the time", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    who.focused = false;
    // Ten minutes and 5 s before its planned end: due in 5 s.
    server.tables = [
      running("t1", "Table 1", 0, { startedAt: new Date(Date.now() - (49 * 60 + 55) * 1000).toISOString() }),
    ];
    let draws = 0;
    const view = render(
      <Profiler id="tables" onRender={() => (draws += 1)}>
        {shown()}
      </Profiler>,
    );
    await screen.findByTestId("table-card-Table 1");
    await act(async () => {});
    draws = 0;
    act(() => vi.advanceTimersByTime(10_000));
    expect(draws).toBe(0);
    expect(spoken).toEqual(["reminder Table 1"]);
    who.focused = true;
    view.rerender(
      <Profiler id="tables" onRender={() => (draws += 1)}>
        {shown()}
      </Profiler>,
    );
    expect(within(screen.getByTestId("table-card-Table 1")).getByText(/Occupée · 50 min/)).toBeTruthy();
    draws = 0;
    act(() => vi.advanceTimersByTime(1_000));
    expect(draws).toBeGreaterThan(0);
  });
});
