import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { periodRange } from "@/models/dashboard";
import type { Order } from "@/models/sale";
import { renderInSession } from "@/queries/core/coreTesting";
import { DashboardScreen } from "@/screens/DashboardScreen";
import {
  heldReplies,
  offline,
  ok,
  type Reply,
  type Route,
  refused,
  routeApi,
  timedOut,
} from "@/test/apiRoutes";

vi.mock("@/context/AuthContext", () => ({ useAuth: () => ({ currentUser: { role: "ADMIN" } }) }));
const pos = vi.hoisted(() => ({ activeStore: null, accessibleStores: [{ id: "s1", name: "Analakely" }] }));
vi.mock("@/context/PosContext", () => ({ usePos: () => pos }));

const today = new Date();
const at = (hour: number, dayShift = 0) =>
  new Date(today.getFullYear(), today.getMonth(), today.getDate() + dayShift, hour, 15).toISOString();

function order(id: string, patch: Partial<Order>): Order {
  return {
    id,
    reference: `CMD-${id}`,
    type: "ON_SITE",
    paymentStatus: "PAID",
    paymentMethod: "CASH",
    customerName: "Client",
    customerPhone: "-",
    total: 0,
    items: [],
    status: "DELIVERED",
    createdAt: at(12),
    ...patch,
  };
}

const dayOrders = [
  order("1", {
    total: 25000,
    items: [
      { name: "Table 1 — 1h", price: 15000, quantity: 1, options: [], subtotal: 15000 },
      { menuItemId: "m1", name: "Complète", price: 10000, quantity: 1, options: [], subtotal: 10000 },
    ],
  }),
  order("2", { total: 5000, paymentMethod: "MVOLA", type: "TAKEAWAY", createdAt: at(9) }),
  order("3", { total: 9000, status: "CANCELLED", createdAt: at(10) }),
];

let route: Route;
let requests: { method: string; path: string; arg: unknown }[] = [];
beforeEach(() => {
  route = () => ok(dayOrders);
  requests = routeApi((method, path, arg) => route(method, path, arg)).requests;
});
afterEach(() => vi.restoreAllMocks());

const plain = (text: string | null | undefined) => (text ?? "").replace(/[\s\u00a0\u202f]/g, " ");
const textOf = (testId: string) => plain(screen.getByTestId(testId).textContent);

describe("dashboard", () => {
  it("asks for the day's orders without paging and shows the figures of the paid ones", async () => {
    renderInSession(<DashboardScreen />);
    await screen.findByTestId("dashboard-turnover");
    const day = periodRange("today", 0);
    expect(requests[0]).toEqual({
      method: "get",
      path: "/orders",
      arg: { from: day.from.toISOString(), to: day.to.toISOString() },
    });
    expect(textOf("dashboard-turnover")).toBe("Chiffre d'affaires30k Ar2 commandes payées");
    expect(textOf("dashboard-average")).toBe("Panier moyen15k Ar");
    expect(textOf("dashboard-billiard")).toBe("🎱 Billard15k Ar");
    expect(textOf("dashboard-resto")).toBe("🍽️ Resto10k Ar");
    expect(textOf("dashboard-by-type")).toBe("Par typeÀ emporter (1)5k ArSur place (1)25k Ar");
    expect(textOf("dashboard-by-payment")).toBe("Par paiementEspèces (1)25k ArMVola (1)5k Ar");
    expect(textOf("dashboard-recent")).toContain("CMD-3");
  });

  it("recomputes on the source chip without asking again, and reloads on a store chip", async () => {
    renderInSession(<DashboardScreen />);
    await screen.findByTestId("dashboard-turnover");
    fireEvent.click(screen.getByText("Commandes web"));
    expect(textOf("dashboard-turnover")).toContain("5k Ar1 commande payée");
    expect(requests).toHaveLength(1);
    fireEvent.click(screen.getByTestId("dashboard-store-s1"));
    await waitFor(() => expect(requests).toHaveLength(2));
    expect(requests[1].arg).toMatchObject({ storeId: "s1" });
    expect(Object.keys(requests[1].arg as object)).toEqual(["storeId", "from", "to"]);
  });

  it("shows the failure of another store's load with none of the figures of the store left", async () => {
    renderInSession(<DashboardScreen />);
    await screen.findByTestId("dashboard-turnover");
    route = () => refused("Magasin introuvable", 404);
    fireEvent.click(screen.getByTestId("dashboard-store-s1"));
    expect((await screen.findByTestId("dashboard-failure")).textContent).toContain("⚠️ Magasin introuvable");
    expect(screen.queryByTestId("dashboard-turnover")).toBeNull();
    expect(screen.queryByText("CMD-3")).toBeNull();
    route = () => ok([order("7", { total: 4000 })]);
    fireEvent.click(screen.getByTestId("dashboard-refresh"));
    await screen.findByTestId("dashboard-turnover");
    expect(textOf("dashboard-turnover")).toContain("4k Ar1 commande payée");
  });

  it("drops a late answer for a period left before it came, and keeps the orders after a failure", async () => {
    let release: (reply: Reply) => void = () => {};
    const late = new Promise<Reply>((resolve) => {
      release = resolve;
    });
    const week = periodRange("week", 0);
    route = (_m, _p, arg) => {
      const query = arg as { from: string };
      if (query.from === week.from.toISOString()) return ok([order("9", { total: 1500 })]);
      return late as unknown as Reply;
    };
    renderInSession(<DashboardScreen />);
    fireEvent.click(screen.getByText("Semaine"));
    await screen.findByTestId("dashboard-turnover");
    expect(textOf("dashboard-turnover")).toContain("2k Ar1 commande payée");
    await act(async () => {
      release(ok(dayOrders));
    });
    expect(textOf("dashboard-turnover")).toContain("2k Ar1 commande payée");
    expect(screen.getByTestId("dashboard-range").textContent).toBe("Cette semaine");

    route = () => offline;
    fireEvent.click(screen.getByTestId("dashboard-refresh"));
    await waitFor(() => expect(requests.length).toBeGreaterThan(2));
    await waitFor(() =>
      expect(screen.getByTestId("dashboard-refresh").getAttribute("aria-disabled")).not.toBe("true"),
    );
    expect(textOf("dashboard-turnover")).toContain("2k Ar1 commande payée");
  });

  it("a refresh with no answer in time keeps the figures under its failure, and Réessayer keeps them while it asks again", async () => {
    renderInSession(<DashboardScreen />);
    await screen.findByTestId("dashboard-turnover");
    route = () => timedOut;
    fireEvent.click(screen.getByTestId("dashboard-refresh"));
    await waitFor(() =>
      expect(textOf("dashboard-failure")).toBe(
        "⚠️ Impossible de charger les commandes : le serveur n'a pas répondu à temps.Réessayer",
      ),
    );
    expect(textOf("dashboard-turnover")).toContain("30k Ar2 commandes payées");

    const held = heldReplies();
    route = () => held.hold("retry");
    fireEvent.click(screen.getByTestId("dashboard-retry"));
    await waitFor(() => expect(held.has("retry")).toBe(true));
    expect(screen.getByTestId("dashboard-retry").getAttribute("aria-busy")).toBe("true");
    expect(textOf("dashboard-turnover")).toContain("30k Ar2 commandes payées");
    await held.release("retry", ok([order("8", { total: 4000 })]));
    await waitFor(() => expect(textOf("dashboard-turnover")).toContain("4k Ar1 commande payée"));
    expect(screen.queryByTestId("dashboard-failure")).toBeNull();
  });

  it("shows a failed first load as a failure, not as a period without sales; the next period is out of reach", async () => {
    route = () => refused("Accès refusé", 403);
    renderInSession(<DashboardScreen />);
    expect((await screen.findByTestId("dashboard-failure")).textContent).toContain("⚠️ Accès refusé");
    expect(screen.queryByText("Aucune vente sur cette période")).toBeNull();
    expect(screen.getByTestId("dashboard-next").getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(screen.getByTestId("dashboard-previous"));
    expect(screen.getByTestId("dashboard-range").textContent).toBe("Hier");
  });
});
