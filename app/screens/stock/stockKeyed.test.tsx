/**
 * The stock screens over the session's keyed store: a movement's intent outlives its sheet, and a
 * failed load says so, keeps what was shown and is asked again. Answers are held by the test.
 */
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { StockLevel } from "@/models/stock";
import { api } from "@/services/api/api";
import { ok, type Reply, refused, timedOut } from "@/test/apiRoutes";
import { SessionForTests } from "@/test/SessionForTests";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { StockScreen } from "./StockScreen";

vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({
    isAuthenticated: true,
    currentUser: { id: "u1", role: "ADMIN" },
    organization: { name: "Crêperie", features: { stock: true } },
    hasFeature: () => true,
  }),
}));
vi.mock("@/context/PosContext", () => ({ usePos: () => ({ activeStore: { id: "s1", name: "Analakely" } }) }));
vi.mock("@react-navigation/native", () => ({ useIsFocused: () => true }));

const LAIT: StockLevel = {
  ingredientId: "lait",
  name: "Lait",
  unitFamily: "VOLUME",
  displayQuantity: 12,
  displayUnit: "l",
  quantityBase: 12000,
  lowStockThresholdBase: 0,
  isLow: false,
  hasRecipe: false,
};
const UNITS = { VOLUME: [{ unit: "l", label: "l" }] };

interface Sent {
  method: string;
  path: string;
  arg: unknown;
  key: string | undefined;
  answer: (reply: Reply) => void;
}
let sent: Sent[];
let auto: (method: string, path: string) => Reply | undefined;
const DEFAULTS = (method: string, path: string): Reply | undefined => {
  if (method !== "get") return undefined;
  if (path === "/stock/levels") return ok([LAIT]);
  if (path === "/stock/shopping-list") return ok([]);
  if (path === "/stock/units") return ok(UNITS);
  if (path === "/stock/suppliers") return ok([]);
  if (path.endsWith("/movements") || path.endsWith("/yield-estimates")) return ok([]);
  return ok(null);
};

beforeEach(() => {
  sent = [];
  auto = DEFAULTS;
  for (const method of ["get", "post", "put", "patch", "delete"] as const) {
    vi.spyOn(api, method).mockImplementation(
      ((path: string, arg: unknown, config?: unknown) =>
        new Promise((resolve) => {
          const headers = (method === "get" ? arg : config) as
            | { headers?: Record<string, string> }
            | undefined;
          sent.push({ method, path, arg, key: headers?.headers?.["Idempotency-Key"], answer: resolve });
          const now = auto(method, path);
          if (now) resolve(now);
        })) as never,
    );
  }
});
afterEach(() => {
  cleanup();
  while (getCurrent()) act(() => dismissAlert());
  vi.restoreAllMocks();
});

const show = () =>
  render(
    <SessionForTests>
      <StockScreen />
    </SessionForTests>,
  );
const restocks = () => sent.filter((r) => r.method === "post" && r.path === "/stock/restock");

async function openLait() {
  fireEvent.click(await screen.findByTestId("stock-level-Lait"));
  return screen.findByTestId("stock-sheet");
}

describe("a movement's intent is kept across its sheet", () => {
  it("a restock retried from the reopened sheet after its answer was lost reads back first and records nothing twice", async () => {
    show();
    let sheet = await openLait();
    fireEvent.change(within(sheet).getByTestId("stock-quantity"), { target: { value: "2" } });
    auto = (method, path) => (path === "/stock/restock" ? timedOut : DEFAULTS(method, path));
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await waitFor(() => expect(getCurrent()?.message).toContain("La connexion a été perdue"));
    act(() => dismissAlert());
    fireEvent.click(within(sheet).getByLabelText("Fermer la fenêtre"));
    sheet = await openLait();
    fireEvent.change(within(sheet).getByTestId("stock-quantity"), { target: { value: "2" } });
    const firstKey = restocks()[0]?.key;
    auto = (method, path) =>
      path.startsWith("/intents/")
        ? ok({ state: "recorded", status: 200, answer: null })
        : DEFAULTS(method, path);
    fireEvent.click(within(sheet).getByTestId("stock-save"));
    await waitFor(() => expect(getCurrent()?.message).toBe("Le réapprovisionnement de Lait est enregistré."));
    expect(restocks()).toHaveLength(1);
    expect(sent.filter((r) => r.path.startsWith("/intents/")).map((r) => r.path)).toEqual([
      `/intents/${firstKey}`,
    ]);
  });
});

describe("a failed load never takes away what was shown", () => {
  it("a failed reload of the levels keeps them under the failure band, and Réessayer asks again", async () => {
    show();
    await screen.findByTestId("stock-level-Lait");
    auto = (method, path) =>
      path === "/stock/levels" ? refused("Service indisponible", 503) : DEFAULTS(method, path);
    fireEvent.click(screen.getByTestId("stock-tab-shopping"));
    fireEvent.click(screen.getByTestId("stock-tab-stock"));
    await screen.findByText("Réessayer");
    expect(screen.getByTestId("stock-level-Lait")).toBeTruthy();
    auto = DEFAULTS;
    const asked = sent.filter((r) => r.path === "/stock/levels").length;
    fireEvent.click(screen.getByText("Réessayer"));
    await waitFor(() => expect(screen.queryByText("Réessayer")).toBeNull());
    expect(sent.filter((r) => r.path === "/stock/levels").length).toBe(asked + 1);
  });

  it("a failed list of suppliers in the movement sheet says so and offers to ask again, never an empty choice", async () => {
    auto = (method, path) =>
      path === "/stock/suppliers" ? refused("Service indisponible", 503) : DEFAULTS(method, path);
    show();
    const sheet = await openLait();
    await within(sheet).findByText("Réessayer");
    expect(within(sheet).queryByText("Aucun fournisseur configuré.")).toBeNull();
    auto = (method, path) =>
      path === "/stock/suppliers" ? ok([{ id: "f1", name: "Grossiste" }]) : DEFAULTS(method, path);
    fireEvent.click(within(sheet).getByText("Réessayer"));
    await within(sheet).findByText("Grossiste");
  });
});
