import { fireEvent, render as renderBare, screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import { Text } from "react-native";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PosProvider, usePos } from "@/context/PosContext";
import { SessionQueries } from "@/queries/core";
import { offline, ok, type Reply, routeApi } from "@/test/apiRoutes";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { clear, loadString, StorageKeys, saveString } from "@/utils/storage";
import { StoreSelectGate } from "./StoreSelectScreen";

/** Renders inside the session's store, as the signed-in tree does (the closing screen reads it). */
const render = (ui: ReactElement) => renderBare(<SessionQueries session="test">{ui}</SessionQueries>);

const auth = vi.hoisted(() => ({ logout: vi.fn(async () => {}), role: "STAFF" }));
vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({ currentUser: { role: auth.role }, logout: auth.logout }),
}));

const active = { id: "s1", name: "Analakely", address: "Rue X", phone: "+261 34", isActive: true };
const inactive = { id: "s2", name: "Ivandry", isActive: false };
let storesReply: Reply;
let requests: { path: string }[];
let heldShift: object | null;

/** This till holds a shift open in store s1, as the back-end confirms at start. */
function holdShiftInFirstStore() {
  heldShift = { id: "sh1", status: "OPEN", storeId: "s1" };
  saveString(StorageKeys.posDevice, JSON.stringify({ id: "d1", name: "Caisse iOS" }));
  saveString(StorageKeys.posActiveShift, JSON.stringify(heldShift));
}

beforeEach(() => {
  clear();
  auth.logout.mockClear();
  auth.role = "STAFF";
  if (getCurrent()) dismissAlert();
  heldShift = null;
  requests = routeApi((_m, path) => {
    if (path === "/stores/me") return storesReply;
    return ok(path === "/shifts/active" ? heldShift : null);
  }).requests;
});
afterEach(() => vi.restoreAllMocks());

function LetGo() {
  const { clearActiveStore } = usePos();
  return <Text onPress={clearActiveStore}>let go</Text>;
}

function renderGate() {
  render(
    <PosProvider>
      <StoreSelectGate>
        <Text>tabs</Text>
      </StoreSelectGate>
    </PosProvider>,
  );
}

describe("store gate", () => {
  it("picks the only active store by itself and never shows the picker", async () => {
    storesReply = ok([active]);
    renderGate();
    await screen.findByText("tabs");
    expect(screen.queryByText("Choisir un magasin")).toBeNull();
    expect(loadString(StorageKeys.posActiveStore)).toBe(JSON.stringify(active));
  });

  it.each<[string, Reply]>([
    ["one inactive store", ok([inactive])],
    ["two stores, one inactive", ok([active, inactive])],
  ])("shows the picker for %s, with the inactive store greyed and inert", async (_name, reply) => {
    storesReply = reply;
    renderGate();
    await screen.findByText("Choisir un magasin");
    expect(screen.getByText("Inactif")).toBeTruthy();
    fireEvent.click(screen.getByText("Ivandry"));
    expect(screen.queryByText("tabs")).toBeNull();
    expect(loadString(StorageKeys.posActiveStore)).toBeNull();
  });

  it("goes on with the store chosen in the picker", async () => {
    storesReply = ok([active, inactive]);
    renderGate();
    fireEvent.click(await screen.findByText("Analakely"));
    await screen.findByText("tabs");
    expect(JSON.parse(loadString(StorageKeys.posActiveStore) ?? "null")).toMatchObject({ id: "s1" });
  });

  it("shows the empty state when the user has no store", async () => {
    storesReply = ok([]);
    renderGate();
    await screen.findByText("Aucun magasin accessible");
    expect(screen.getByText(/Vous n'êtes assigné à aucun magasin\./)).toBeTruthy();
  });

  it("shows a failed list with a retry and a way out, never as no store at all", async () => {
    storesReply = offline;
    renderGate();
    await screen.findByText("Impossible de charger les magasins");
    expect(screen.queryByText("Aucun magasin accessible")).toBeNull();
    expect(document.activeElement?.textContent).toBe("Réessayer");
    fireEvent.click(screen.getByText("Se déconnecter"));
    expect(auth.logout).toHaveBeenCalledTimes(1);
    storesReply = ok([active]);
    fireEvent.click(screen.getByText("Réessayer"));
    await screen.findByText("tabs");
    expect(requests.filter((r) => r.path === "/stores/me")).toHaveLength(2);
  });

  it.each([
    ["no store at all", []],
    ["one inactive store", [inactive]],
  ])("offers the way out with %s", async (_name, stores) => {
    storesReply = ok(stores);
    renderGate();
    fireEvent.click(await screen.findByText("Se déconnecter"));
    expect(auth.logout).toHaveBeenCalledTimes(1);
  });

  it("says a cashier's till is held by a shift of a store they lack, and lets them sign out", async () => {
    const other = { id: "s3", name: "Tanjombato", isActive: true };
    holdShiftInFirstStore();
    storesReply = ok([other]);
    renderGate();
    await screen.findByText("Période de travail ouverte dans un autre magasin");
    expect(screen.getByText(/Un administrateur doit la fermer/)).toBeTruthy();
    // no store to press, no closing offered to a cashier
    expect(screen.queryByText("Tanjombato")).toBeNull();
    expect(screen.queryByText("Fermer la caisse")).toBeNull();
    fireEvent.click(screen.getByText("Se déconnecter"));
    expect(auth.logout).toHaveBeenCalledTimes(1);
    expect(loadString(StorageKeys.posActiveStore)).toBeNull();
  });

  it("lets an administrator close the shift of a store they lack with the counted cash, then choose", async () => {
    auth.role = "ADMIN";
    const other = { id: "s3", name: "Tanjombato", isActive: true };
    holdShiftInFirstStore();
    storesReply = ok([other, { id: "s4", name: "Ivato", isActive: true }]);
    const closes: unknown[] = [];
    requests = routeApi((method, path, body) => {
      if (path === "/stores/me") return storesReply;
      if (path === "/shifts/active") return ok(heldShift);
      if (path === "/shifts/sh1/stats") return ok({ revenue: 0, count: 0, byPayment: {} });
      if (path === "/shifts/sh1/movements") return ok([]);
      if (method === "patch" && path === "/shifts/sh1/close") {
        closes.push(body);
        return ok({ id: "sh1", status: "CLOSED", cashVariance: 0 });
      }
      return ok(null);
    }).requests;
    renderGate();
    await screen.findByText("Période de travail ouverte dans un autre magasin");
    // The focus is put on what comes next once the screen is drawn.
    await waitFor(() => expect(document.activeElement?.textContent).toBe("Fermer la caisse"));
    fireEvent.click(screen.getByText("Fermer la caisse"));
    fireEvent.change(await screen.findByLabelText("Espèces comptées (Ar)"), {
      target: { value: "12000" },
    });
    fireEvent.click(screen.getByText("Fermer la caisse"));
    const confirm = getCurrent()?.buttons?.find((b) => b.text === "Confirmer");
    confirm?.onPress?.();
    await screen.findByText("Choisir un magasin");
    expect(closes).toEqual([{ closingCash: 12000 }]);
    fireEvent.click(screen.getByText("Tanjombato"));
    await screen.findByText("tabs");
  });

  it("lets a till with an open shift go on in that shift's store", async () => {
    holdShiftInFirstStore();
    storesReply = ok([active, { id: "s3", name: "Tanjombato", isActive: true }]);
    renderGate();
    fireEvent.click(await screen.findByText("Analakely"));
    await screen.findByText("tabs");
    expect(getCurrent()).toBeNull();
  });

  it("uses the stored store at once without asking for the list", async () => {
    saveString(StorageKeys.posActiveStore, JSON.stringify(active));
    storesReply = ok([active, inactive]);
    renderGate();
    expect(screen.getByText("tabs")).toBeTruthy();
    expect(requests.some((r) => r.path === "/stores/me")).toBe(false);
  });

  it("asks for the list once the restored store is let go, instead of claiming there is none", async () => {
    saveString(StorageKeys.posActiveStore, JSON.stringify(active));
    storesReply = ok([active, inactive]);
    render(
      <PosProvider>
        <StoreSelectGate>
          <LetGo />
        </StoreSelectGate>
      </PosProvider>,
    );
    fireEvent.click(screen.getByText("let go"));
    await screen.findByText("Choisir un magasin");
    expect(screen.getByText("Analakely")).toBeTruthy();
    expect(screen.queryByText("Aucun magasin accessible")).toBeNull();
    expect(requests.filter((r) => r.path === "/stores/me")).toHaveLength(1);
  });
});
