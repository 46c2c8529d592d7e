import { act, fireEvent, render as renderBare, screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { periodRange } from "@/models/dashboard";
import { SessionQueries } from "@/queries/core";
import { offline, ok, type Reply, type Route, refused, routeApi } from "@/test/apiRoutes";
import { ShiftHistoryScreen } from "./ShiftHistoryScreen";

/** Renders inside the session's store, as the signed-in tree does. */
function render(ui: ReactElement) {
  const view = renderBare(<SessionQueries session="test">{ui}</SessionQueries>);
  return {
    ...view,
    rerender: (next: ReactElement) => view.rerender(<SessionQueries session="test">{next}</SessionQueries>),
  };
}

vi.mock("@/context/AuthContext", () => ({ useAuth: () => ({ currentUser: { role: "ADMIN" } }) }));
const pos = vi.hoisted(() => ({
  activeStore: null,
  accessibleStores: [
    { id: "s1", name: "Analakely" },
    { id: "s2", name: "Ivandry" },
  ],
}));
vi.mock("@/context/PosContext", () => ({ usePos: () => pos }));

const lova = { id: "u1", fullName: "Lova Caisse" };
const hery = { id: "u2", fullName: "Hery Admin" };
const closed = {
  id: "sh1",
  status: "CLOSED",
  openingCash: 50000,
  closingCash: 46500,
  cashVariance: -500,
  openedAt: "2026-12-15T05:00:00.000Z",
  closedAt: "2026-12-15T19:00:00.000Z",
  openedBy: lova,
  store: { name: "Analakely" },
};
const open = {
  id: "sh2",
  status: "OPEN",
  openingCash: 20000,
  openedAt: "2026-12-16T06:30:00.000Z",
  openedBy: hery,
  store: { name: "Analakely" },
};
const stats = { revenue: 32600, count: 3, byPayment: { CASH: 17000, MVOLA: 5600, CARD: 10000 } };
const movements = [
  { id: "m1", type: "OUT", amount: 20000, reason: "Achat de citrons", createdAt: "2026-12-15T12:00:00.000Z" },
];

let route: Route;
let requests: { method: string; path: string; arg: unknown }[] = [];
beforeEach(() => {
  route = (_method, path) => {
    if (path === "/shifts") return ok([open, closed]);
    if (path === "/shifts/sh1/stats") return ok(stats);
    if (path === "/shifts/sh1/movements") return ok(movements);
    return ok(null);
  };
  requests = routeApi((method, path, arg) => route(method, path, arg)).requests;
});
afterEach(() => vi.restoreAllMocks());

/** Blanks of any kind as plain spaces, so amounts read the same whatever grouping space they use. */
const plain = (text: string | null | undefined) => (text ?? "").replace(/[\s\u00a0\u202f]/g, " ");
const textOf = (testId: string) => plain(screen.getByTestId(testId).textContent);

describe("shift history", () => {
  it("opens on the current month of every store and status, with a card per shift", async () => {
    render(<ShiftHistoryScreen />);
    await screen.findByTestId("shift-card-sh1");
    const month = periodRange("month", 0);
    expect(requests[0]).toMatchObject({
      path: "/shifts",
      arg: { dateFrom: month.from.toISOString(), dateTo: month.to.toISOString() },
    });
    expect(screen.getByTestId("history-range").textContent).toBe("Ce mois");
    expect(plain(screen.getByTestId("shift-card-sh2").textContent)).toContain("Depuis 09:30");
    expect(plain(screen.getByTestId("shift-card-sh2").textContent)).not.toContain("Écart");
    expect(textOf("shift-variance-sh1")).toMatch(/^Écart : [-−]500 Ar$/);
  });

  it("keeps a chosen cashier across a status change, and a store chip clears it", async () => {
    render(<ShiftHistoryScreen />);
    fireEvent.click(await screen.findByText("Hery Admin"));
    expect(screen.queryByTestId("shift-card-sh1")).toBeNull();
    route = (_m, path) => (path === "/shifts" ? ok([closed]) : ok(null));
    fireEvent.click(screen.getByText("Fermés"));
    await screen.findByText("Aucune période sur cette sélection");
    expect(requests.at(-1)?.arg).toMatchObject({ status: "CLOSED" });
    fireEvent.click(screen.getByTestId("history-store-s1"));
    await screen.findByTestId("shift-card-sh1");
    expect(requests.at(-1)?.arg).toMatchObject({ storeId: "s1", status: "CLOSED" });
  });

  it("shows the failure of another period's load with none of the shifts of the period left", async () => {
    render(<ShiftHistoryScreen />);
    await screen.findByTestId("shift-card-sh1");
    route = () => refused("Magasin introuvable", 404);
    fireEvent.click(screen.getByTestId("history-store-s2"));
    expect((await screen.findByTestId("history-failure")).textContent).toContain("⚠️ Magasin introuvable");
    expect(screen.queryByTestId("shift-card-sh1")).toBeNull();
    expect(screen.queryByText("Lova Caisse")).toBeNull();
  });

  it("works out the detail's expected cash and difference from the figures and the movements", async () => {
    render(<ShiftHistoryScreen />);
    fireEvent.click(await screen.findByTestId("shift-card-sh1"));
    await screen.findByText("RÉSUMÉ DES VENTES");
    expect(plain(screen.getByTestId("shift-detail-sales").textContent)).toContain("› MVola5 600 Ar");
    expect(textOf("shift-detail-expected")).toBe("47 000 Ar");
    expect(textOf("shift-detail-difference")).toMatch(/^[-−]500 Ar$/);
    const cash = plain(screen.getByTestId("shift-detail-cash").textContent);
    expect(cash).toContain("Achat de citrons");
    expect(cash).toContain("Total sorties−20 000 Ar");
    expect(cash).not.toContain("Total entrées");
  });

  it("shows a dash for the expected cash and the difference when the figures could not be loaded", async () => {
    route = (_m, path) => {
      if (path === "/shifts") return ok([closed]);
      if (path === "/shifts/sh1/stats") return offline;
      if (path === "/shifts/sh1/movements") return ok(movements);
      return ok(null);
    };
    render(<ShiftHistoryScreen />);
    fireEvent.click(await screen.findByTestId("shift-card-sh1"));
    await screen.findByText("Espèces comptées");
    expect(screen.queryByText("RÉSUMÉ DES VENTES")).toBeNull();
    expect(screen.queryByText("Achat de citrons")).toBeNull();
    expect(textOf("shift-detail-expected")).toBe("—");
    expect(textOf("shift-detail-difference")).toBe("—");
    expect(plain(screen.getByTestId("shift-detail-cash").textContent)).toContain("Espèces comptées46 500 Ar");
  });

  it("drops a late detail answer for a shift closed before it came", async () => {
    let release: (reply: Reply) => void = () => {};
    const late = new Promise<Reply>((resolve) => {
      release = resolve;
    });
    route = (_m, path) => {
      if (path === "/shifts") return ok([open, closed]);
      if (path === "/shifts/sh1/stats") return late as unknown as Reply;
      if (path === "/shifts/sh2/stats") return ok({ revenue: 5000, count: 1, byPayment: { CASH: 5000 } });
      return ok([]);
    };
    render(<ShiftHistoryScreen />);
    fireEvent.click(await screen.findByTestId("shift-card-sh1"));
    fireEvent.click(await screen.findByTestId("shift-detail-back"));
    await waitFor(() => expect(screen.queryByTestId("shift-detail")).toBeNull());
    fireEvent.click(screen.getByTestId("shift-card-sh2"));
    await screen.findByText("RÉSUMÉ DES VENTES");
    await act(async () => {
      release(ok(stats));
    });
    expect(textOf("shift-detail-expected")).toBe("25 000 Ar");
    expect(screen.queryByText("Espèces comptées")).toBeNull();
    expect(screen.queryByText("Écart de caisse")).toBeNull();
  });
});
