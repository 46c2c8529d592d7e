import { NavigationContainer } from "@react-navigation/native";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PosProvider } from "@/context/PosContext";
import type { FeatureKey } from "@/models/auth";
import { ok, routeApi } from "@/test/apiRoutes";
import { SessionForTests } from "@/test/SessionForTests";
import { TestSafeArea } from "@/test/TestSafeArea";
import { clear, StorageKeys, saveString } from "@/utils/storage";
import { DemoNavigator } from "./DemoNavigator";
import { setPendingOrdersCount } from "./pendingOrders";

const session = vi.hoisted(() => ({ role: "STAFF", off: [] as string[] }));
vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({
    currentUser: { id: "u1", fullName: "Lova", email: "l@x.mg", role: session.role, isActive: true },
    hasFeature: (key: FeatureKey) => !session.off.includes(key),
  }),
}));
vi.mock("@/context/PymContext", () => ({ usePym: () => ({ config: null }) }));
vi.mock("@/screens/ProfileScreen", () => ({ ProfileScreen: () => null }));

const store = { id: "s1", name: "Analakely", isActive: true };
const device = { id: "d1", name: "Caisse démo" };
const shift = { id: "sh1", status: "OPEN", openingCash: 0, openedAt: "2026-12-16T08:00:00Z" };
let tableCount = 1;
let shiftOpen = false;

beforeEach(() => {
  clear();
  session.role = "STAFF";
  session.off = [];
  tableCount = 1;
  shiftOpen = false;
  saveString(StorageKeys.posActiveStore, JSON.stringify(store));
  saveString(StorageKeys.posDevice, JSON.stringify(device));
  routeApi((_m, path) => {
    if (path === "/tables")
      return ok(Array.from({ length: tableCount }, (_, i) => ({ id: `t${i}`, name: "T", tiers: [] })));
    if (path === "/shifts/active") return ok(shiftOpen ? shift : null);
    if (path === "/shifts") return ok(shift);
    return ok(null);
  });
});
afterEach(() => {
  vi.restoreAllMocks();
  act(() => setPendingOrdersCount(0));
});

function renderTabs() {
  render(
    <TestSafeArea>
      <SessionForTests>
        <PosProvider>
          <NavigationContainer documentTitle={{ enabled: false }}>
            <DemoNavigator />
          </NavigationContainer>
        </PosProvider>
      </SessionForTests>
    </TestSafeArea>,
  );
}

const tabOrder = () =>
  [...document.querySelectorAll("[data-testid^='tab-']")].map((node) => node.getAttribute("data-testid"));

describe("till tabs", () => {
  it("gives a staff member the tabs in order, the tables once the probe finds some, and the badge", async () => {
    renderTabs();
    await waitFor(() =>
      expect(tabOrder()).toEqual([
        "tab-OrdersTab",
        "tab-POSTab",
        "tab-TablesTab",
        "tab-StockTab",
        "tab-MoreTab",
      ]),
    );
    act(() => setPendingOrdersCount(120));
    expect((await screen.findAllByText("99+")).length).toBeGreaterThan(0);
    act(() => setPendingOrdersCount(7));
    expect(screen.queryAllByText("99+")).toHaveLength(0);
    expect(screen.getAllByText("7").length).toBeGreaterThan(0);
  });

  it("names each tab once, the orders tab with its pending orders, never its icon or badge twice", async () => {
    shiftOpen = true;
    saveString(StorageKeys.posActiveShift, JSON.stringify(shift));
    renderTabs();
    act(() => setPendingOrdersCount(2));
    // Each tab is found by its whole accessible name, as a screen reader reads it.
    const tab = (name: string) => screen.findByRole("tab", { name });
    expect((await tab("2 commandes en attente Commandes")).dataset.testid).toBe("tab-OrdersTab");
    expect((await tab("🎱 Tables")).dataset.testid).toBe("tab-TablesTab");
    expect((await tab("📦 Stock")).dataset.testid).toBe("tab-StockTab");
    act(() => setPendingOrdersCount(0));
    expect((await tab("Commandes")).dataset.testid).toBe("tab-OrdersTab");
  });

  it("opens with the Menu tab for an administrator and hides Tables for a store without tables", async () => {
    session.role = "ADMIN";
    tableCount = 0;
    renderTabs();
    await screen.findByTestId("menu-screen");
    expect(tabOrder()).toEqual(["tab-MenuTab", "tab-OrdersTab", "tab-POSTab", "tab-StockTab", "tab-MoreTab"]);
  });

  it("shows a staff member the shift opening in Caisse and Tables, then the till once a shift is open", async () => {
    renderTabs();
    fireEvent.click(await screen.findByTestId("tab-POSTab"));
    expect(await screen.findByText("Ouverture de caisse")).toBeTruthy();
    fireEvent.click(await screen.findByTestId("tab-TablesTab"));
    await waitFor(() => expect(screen.getAllByText("Ouverture de caisse")).toHaveLength(2));
    // The hidden tab's field is out of the keyboard's reach; the shown one is not.
    const [inCaisse, inTables] = screen.getAllByLabelText("Fond de caisse initial (Ar)");
    expect(inCaisse.closest("[inert]")).not.toBeNull();
    expect(inTables.closest("[inert]")).toBeNull();
    fireEvent.change(screen.getAllByLabelText("Fond de caisse initial (Ar)")[1], {
      target: { value: "1000" },
    });
    await act(async () => {
      fireEvent.click(screen.getAllByText("Ouvrir la caisse")[1]);
    });
    await screen.findByRole("heading", { name: "Tables de billard" });
    expect(screen.queryAllByText("Ouverture de caisse")).toHaveLength(0);
    expect(await screen.findByText("Fermer")).toBeTruthy();
  });

  it("leaves a staff member with every switch off the Plus tab and its three tiles", async () => {
    session.off = ["pos", "orders", "stock", "loyalty", "dashboard", "shifts", "billiard", "whatsapp"];
    shiftOpen = true;
    saveString(StorageKeys.posActiveShift, JSON.stringify(shift));
    renderTabs();
    await screen.findByRole("heading", { name: "Plus" });
    expect(tabOrder()).toEqual(["tab-MoreTab"]);
    const tiles = [...document.querySelectorAll("[data-testid^='more-tile-']")].map((n) => n.textContent);
    expect(tiles.map((t) => t?.replace(/^.*?(Notifications|Profil|Paramètres).*$/, "$1"))).toEqual([
      "Notifications",
      "Profil",
      "Paramètres",
    ]);
  });
});
