/**
 * The queue and reservations column: seating a customer or a booking, its refusals, and a booking checked against the day's bookings.
 */
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Reservation } from "@/models/tables";
import { getCurrent } from "@/utils/Alert";
import {
  ago,
  alertBox,
  draw,
  posts,
  pressInAlert,
  server,
  spoken,
  stubTablesServer,
  till,
  unstubTablesServer,
} from "./tablesTestKit";

beforeEach(stubTablesServer);
afterEach(unstubTablesServer);

describe("the queue and reservations column", () => {
  /** One free table, and Rivo waiting with the order CMD-0009 linked. */
  const waitingWithOrder = () => {
    server.tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    server.queue = [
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
    server.route = (
      (base) => (method: string, path: string, arg: unknown) =>
        method === "get" && path === "/orders/ord_9"
          ? { id: "ord_9", status: "DELIVERED", paymentStatus: "UNPAID" }
          : base(method, path, arg)
    )(server.route);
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
    await act(async () => posts("/tables/queue/que_1/seat")[0].resolve({}));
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
      server.queue[0] = { ...server.queue[0], orderId: undefined, order: undefined };
      server.reservations = [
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
      server.queue = [];
      server.reservations = [];
      const loads = server.requests.filter((r) => r.method === "get" && r.path === "/tables/queue").length;
      await act(async () => posts(path)[0].fail(refusal));
      const box = await screen.findByRole("alert");
      expect(box.textContent).toContain(refusal);
      expect(box.textContent).not.toContain("Retirer");
      expect(box.textContent).not.toContain("a démarré");
      expect(
        server.requests.filter((r) => r.method === "get" && r.path === "/tables/queue").length,
      ).toBeGreaterThan(loads);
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
    server.queue[0] = { ...server.queue[0], orderId: undefined, order: undefined };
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
    await act(async () => posts(path)[0].fail("Cette période de travail est fermée"));
    await screen.findByText("Ouverture de caisse");
    expect(till.setActiveShift).toHaveBeenCalledWith(null);
    expect(getCurrent()).toMatchObject({ title: "Période de travail libérée" });
  });

  it("keeps the customer in the queue when the start is refused", async () => {
    waitingWithOrder();
    server.queue[0] = { ...server.queue[0], orderId: undefined, order: undefined };
    draw();
    fireEvent.click(within(await screen.findByTestId("queue-row-Rivo")).getByText("Placé"));
    fireEvent.click(within(await screen.findByTestId("table-chooser")).getByText("Table 1"));
    await waitFor(() => expect(posts("/tables/queue/que_1/seat")).toHaveLength(1));
    await act(async () => posts("/tables/queue/que_1/seat")[0].fail("Cette table est déjà occupée"));
    await pressInAlert("Erreur", "OK");
    expect(screen.getByTestId("queue-row-Rivo")).toBeTruthy();
    expect(spoken).toEqual([]);
  });

  it.each([
    ["paid", { paymentStatus: "PAID", status: "DELIVERED" }],
    ["cancelled", { paymentStatus: "UNPAID", status: "CANCELLED" }],
  ])("offers a new order when the linked order was %s meanwhile", async (_case, order) => {
    waitingWithOrder();
    server.route = (
      (base) => (method: string, path: string, arg: unknown) =>
        method === "get" && path === "/orders/ord_9" ? { id: "ord_9", ...order } : base(method, path, arg)
    )(server.route);
    draw();
    const row = await screen.findByTestId("queue-row-Rivo");
    fireEvent.click(within(row).getByText("Placé"));
    fireEvent.click(within(await screen.findByTestId("table-chooser")).getByText("Table 1"));
    const box = await screen.findByRole("alert");
    expect(within(box).getByText("Commande fermée")).toBeTruthy();
    expect(box.textContent).toContain(
      'La commande CMD-0009 de "Rivo" a été payée ou annulée. Démarrer Table 1 avec une nouvelle commande ?',
    );
    expect(server.requests.filter((r) => r.method === "post")).toEqual([]);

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
    await act(async () => posts("/tables/queue/que_1/seat")[0].resolve({}));
    await waitFor(() => expect(spoken).toEqual(["start Table 1 Rivo"]));
  });

  it("says a party size the back-end refuses in French, naming the field, and keeps the form", async () => {
    server.tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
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
    await act(async () => posts("/tables/queue")[0].fail("Valeur invalide pour partySize"));
    const box = await screen.findByRole("alert");
    expect(box.textContent).toContain("Valeur invalide pour « Nombre de personnes »");
    expect(box.textContent).not.toContain("partySize");
    expect(screen.getByTestId("queue-form")).toBeTruthy();
  });

  it("checks a booking for today against today's bookings while another day is shown", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 2, 16, 10, 0));
    const today = "2026-03-16";
    server.tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
    const todays: Reservation = {
      id: "res_1",
      storeId: "s1",
      name: "Soa",
      reservedFor: new Date(2026, 2, 16, 12, 0).toISOString(),
      status: "PENDING",
      expectedDurationMinutes: 60,
      createdAt: new Date(2026, 2, 15, 9, 0).toISOString(),
    };
    server.route = (method, path, arg) => {
      if (method === "get" && path === "/tables") return server.tables;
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

    const asked = server.requests.filter((r) => r.path === "/tables/reservations").length;
    fireEvent.click(within(form).getByText("Réserver"));
    const box = await screen.findByRole("alert");
    expect(within(box).getByText("Créneau non disponible")).toBeTruthy();
    expect(box.textContent).toContain("Aucune table ne sera libre à 12:30");
    expect(box.textContent).toContain("Prochain créneau réaliste : ~13:00 (Table 1).");
    const todaysLoad = server.requests.filter((r) => r.path === "/tables/reservations").slice(asked);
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
