/**
 * The writes of the tables screen across its sheets and its openings: a write in flight stays busy and is sent once, and a refusal landing once the screen has gone names its target.
 */
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Table } from "@/models/tables";
import { SessionQueries } from "@/queries/core";
import { LATE_WATCH_MS } from "@/queries/core/intent";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import {
  ago,
  draw,
  posts,
  pressInAlert,
  running,
  server,
  shown,
  stubTablesServer,
  unstubTablesServer,
} from "./tablesTestKit";

beforeEach(stubTablesServer);
afterEach(unstubTablesServer);

describe("a write in flight, across its sheet closed and opened again", () => {
  it("the queue form reopened while its customer is added shows it running, sends nothing more, and is emptied once added", async () => {
    server.tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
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
    await act(async () => posts("/tables/queue")[0].resolve({ id: "que_1" }));
    form = await openForm();
    expect((within(form).getByLabelText("Nom *") as HTMLInputElement).value).toBe("");
    expect(within(form).getByRole("button", { name: "Ajouter" }).getAttribute("aria-busy")).not.toBe("true");
  });

  it("a table's start stays busy on its card across the screen drawn again, and is sent once", async () => {
    server.tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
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

describe("a write of the tables screen refused once the screen has gone", () => {
  const free = (): Table => ({ id: "t1", name: "Table 1", tiers: [], sessions: [] });
  it.each<{ write: string; shown: () => void; press: () => Promise<void>; path: string; told: string }>([
    {
      write: "a table's start",
      shown: () => {
        server.tables = [free()];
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
        server.tables = [running("t1", "Table 1", 30)];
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
        server.tables = [free()];
        server.queue = [{ id: "que_1", name: "Rivo", expectedDurationMinutes: 60, createdAt: ago(5) }];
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
    await act(async () => posts(path)[0].fail("Cette table est déjà occupée"));
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: told });
  });
});

describe("a write of the tables screen whose answer comes after the time-out", () => {
  const free = (): Table => ({ id: "t1", name: "Table 1", tiers: [], sessions: [] });
  const openQueueForm = async () => {
    fireEvent.click(await screen.findByTestId("queue-add"));
    await pressInAlert("Ajouter", "File d'attente");
    return screen.findByTestId("queue-form");
  };
  it.each<{
    write: string;
    shown: () => void;
    press: () => Promise<void>;
    /** The button of the write, found again after a reopen. */
    button: () => Promise<HTMLElement>;
    /** What the user does once the screen is back, before the answer lands. */
    meanwhile?: () => Promise<void>;
    path: string;
    answer: unknown;
    told: [string, string];
    after?: () => void;
  }>([
    {
      write: "a table's start",
      shown: () => {
        server.tables = [free()];
      },
      press: async () => {
        fireEvent.click(within(await screen.findByTestId("table-card-Table 1")).getByText("Démarrer"));
        fireEvent.click(within(await screen.findByTestId("start-sheet")).getByText("Nouvelle commande"));
      },
      button: async () =>
        within(await screen.findByTestId("table-card-Table 1")).getByRole("button", { name: "Démarrer" }),
      path: "/tables/t1/sessions/start",
      answer: { id: "tss_t1" },
      told: ["Billard démarré", "Table 1 a bien démarré."],
    },
    {
      write: "a session's stop",
      shown: () => {
        server.tables = [running("t1", "Table 1", 30)];
      },
      press: async () => {
        fireEvent.click(
          within(await screen.findByTestId("table-card-Table 1")).getByText("Arrêter & facturer"),
        );
        await pressInAlert("Arrêter le billard", "Arrêter & facturer");
      },
      button: async () =>
        within(await screen.findByTestId("table-card-Table 1")).getByRole("button", {
          name: "Arrêter & facturer",
        }),
      path: "/tables/sessions/tss_t1/stop",
      answer: { billedPrice: 6000, orderId: "ord_t1" },
      told: ["Billard facturé", "Table 1 : 6\u202f000 Ar ajoutés à la commande."],
    },
    {
      write: "a customer added to the queue, another typed since",
      shown: () => {
        server.tables = [free()];
      },
      press: async () => {
        const form = await openQueueForm();
        fireEvent.change(within(form).getByLabelText("Nom *"), { target: { value: "Rivo" } });
        fireEvent.click(within(form).getByText("Ajouter"));
      },
      button: async () => within(await openQueueForm()).getByRole("button", { name: "Ajouter" }),
      meanwhile: async () => {
        fireEvent.change(within(screen.getByTestId("queue-form")).getByLabelText("Nom *"), {
          target: { value: "Hery" },
        });
      },
      path: "/tables/queue",
      answer: { id: "que_1", name: "Rivo" },
      told: ["File d'attente", "Rivo est dans la file d'attente."],
      after: () =>
        expect(
          (within(screen.getByTestId("queue-form")).getByLabelText("Nom *") as HTMLInputElement).value,
        ).toBe("Hery"),
    },
  ])("$write: busy through a reopen, sent once, its late outcome told for its own target", async (row) => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    row.shown();
    const view = draw();
    await row.press();
    await waitFor(() => expect(posts(row.path)).toHaveLength(1));

    view.rerender(<SessionQueries session="test">{null}</SessionQueries>);
    view.rerender(shown());
    const button = await row.button();
    expect(button.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(button);
    await row.meanwhile?.();

    // The client's time-out: the answer is lost; the back-end records it a moment later.
    await act(async () => posts(row.path)[0].lose());
    while (getCurrent()) act(() => dismissAlert());
    const key = posts(row.path)[0].key;
    const route = server.route;
    server.route = (method, path, arg) =>
      path === `/intents/${key}`
        ? { state: "recorded", status: 200, answer: { data: row.answer } }
        : route(method, path, arg);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(LATE_WATCH_MS[0]);
    });
    await waitFor(() => expect(getCurrent()).not.toBeNull());
    expect([getCurrent()?.title, getCurrent()?.message]).toEqual(row.told);
    expect(posts(row.path)).toHaveLength(1);
    row.after?.();
  });
});

describe("a form of the queue column held past its time-out, the screen left and come back to", () => {
  const openForm = async (choice: string, testId: string) => {
    fireEvent.click(await screen.findByTestId("queue-add"));
    await pressInAlert("Ajouter", choice);
    return within(await screen.findByTestId(testId));
  };
  const nameOf = (form: ReturnType<typeof within>) =>
    (form.getByLabelText("Nom *") as HTMLInputElement).value;
  it.each<{
    form: string;
    choice: string;
    testId: string;
    button: string;
    path: string;
    fill?: (form: ReturnType<typeof within>) => Promise<void>;
    /** Checked on the form opened again while the write runs, the next day shown. */
    reopened?: (form: ReturnType<typeof within>) => void;
    told: [string, string];
  }>([
    {
      form: "the queue form",
      choice: "File d'attente",
      testId: "queue-form",
      button: "Ajouter",
      path: "/tables/queue",
      told: ["File d'attente", "Rivo est dans la file d'attente."],
    },
    {
      form: "the booking form",
      choice: "Réservation",
      testId: "reservation-form",
      button: "Réserver",
      path: "/tables/reservations",
      fill: async (form) => {
        fireEvent.click(form.getByTestId("reservation-time"));
        const picker = within(await screen.findByTestId("time-picker"));
        fireEvent.click(picker.getByText("12"));
        fireEvent.click(picker.getByText("30"));
        fireEvent.click(picker.getByText("Valider"));
      },
      // The day it is being booked for, not the one shown.
      reopened: (form) =>
        expect((form.getByTestId("reservation-date") as HTMLInputElement).value).toBe("16/03/2026"),
      told: ["Réservation", "La réservation de Rivo est enregistrée."],
    },
  ])(
    "$form shows what was typed and its busy button, sends once, and its late outcome keeps what was typed since",
    async (row) => {
      vi.useFakeTimers({ shouldAdvanceTime: true });
      vi.setSystemTime(new Date(2026, 2, 16, 10, 0));
      server.tables = [{ id: "t1", name: "Table 1", tiers: [], sessions: [] }];
      const view = draw();
      let form = await openForm(row.choice, row.testId);
      fireEvent.change(form.getByLabelText("Nom *"), { target: { value: "Rivo" } });
      fireEvent.change(form.getByLabelText("Téléphone (optionnel)"), { target: { value: "034 11 222 33" } });
      await row.fill?.(form);
      fireEvent.click(form.getByText(row.button));
      await waitFor(() => expect(posts(row.path)).toHaveLength(1));

      view.rerender(<SessionQueries session="test">{null}</SessionQueries>);
      view.rerender(shown());
      fireEvent.click(await screen.findByLabelText("Jour suivant"));
      form = await openForm(row.choice, row.testId);
      row.reopened?.(form);
      expect([
        nameOf(form),
        (form.getByLabelText("Téléphone (optionnel)") as HTMLInputElement).value,
      ]).toEqual(["Rivo", "034 11 222 33"]);
      const button = form.getByRole("button", { name: row.button });
      expect(button.getAttribute("aria-busy")).toBe("true");
      fireEvent.click(button);
      fireEvent.change(form.getByLabelText("Nom *"), { target: { value: "Rivo Hery" } });

      // The client's time-out: the answer is lost; the back-end records it a moment later.
      await act(async () => posts(row.path)[0].lose());
      while (getCurrent()) act(() => dismissAlert());
      const key = posts(row.path)[0].key;
      const route = server.route;
      server.route = (method, path, arg) =>
        path === `/intents/${key}`
          ? { state: "recorded", status: 201, answer: { data: { id: "x1" } } }
          : route(method, path, arg);
      await act(async () => {
        await vi.advanceTimersByTimeAsync(LATE_WATCH_MS[0]);
      });
      await waitFor(() => expect(getCurrent()).not.toBeNull());
      // Told with the name sent; the name typed since stays.
      expect([getCurrent()?.title, getCurrent()?.message]).toEqual(row.told);
      expect(nameOf(within(screen.getByTestId(row.testId)))).toBe("Rivo Hery");
      expect(posts(row.path)).toHaveLength(1);
      expect(posts(row.path)[0].arg).toMatchObject({ name: "Rivo", phone: "034 11 222 33" });
    },
  );
});
