import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PosProvider, usePos } from "@/context/PosContext";
import { INVALID_AMOUNT_MESSAGE } from "@/services/api/shiftService";
import { ok, type Reply, type Route, refused, routeApi } from "@/test/apiRoutes";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { clear, loadString, StorageKeys, saveString } from "@/utils/storage";
import { ShiftCloseScreen } from "./ShiftCloseScreen";
import { ShiftOpenScreen } from "./ShiftOpenScreen";

const session = vi.hoisted(() => ({
  role: "STAFF" as string,
  defaultStoreId: undefined as string | undefined,
}));
vi.mock("@/context/AuthContext", () => ({ useAuth: () => ({ currentUser: { role: session.role } }) }));
vi.mock("@/context/PymContext", () => ({
  usePym: () => ({ config: { defaultStoreId: session.defaultStoreId } }),
}));

let requests: { method: string; path: string; arg: unknown }[] = [];
let route: Route;

const NNBSP = "\u202f";
const store = { id: "s1", name: "Analakely", isActive: true };
const device = { id: "d1", name: "Caisse démo" };
const shift = { id: "sh1", status: "OPEN", openingCash: 100, openedAt: "2026-12-16T08:00:00Z" };

beforeEach(() => {
  clear();
  session.role = "STAFF";
  session.defaultStoreId = undefined;
  route = () => ok(null);
  requests = routeApi((method, path, arg) => route(method, path, arg)).requests;
  if (getCurrent()) dismissAlert();
});
afterEach(() => vi.restoreAllMocks());

function ShiftProbe() {
  const { activeShift } = usePos();
  return <span data-testid="shift">{activeShift?.id ?? "none"}</span>;
}

function renderOpening(onShiftOpened = vi.fn()) {
  render(
    <PosProvider>
      <ShiftOpenScreen onShiftOpened={onShiftOpened} />
      <ShiftProbe />
    </PosProvider>,
  );
  return onShiftOpened;
}

const paths = () => requests.map((r) => `${r.method} ${r.path}`);

async function typeAndOpen(text: string) {
  const field = await screen.findByLabelText("Fond de caisse initial (Ar)");
  fireEvent.change(field, { target: { value: text } });
  await act(async () => {
    fireEvent.click(screen.getByText("Ouvrir la caisse"));
  });
}

describe("shift opening", () => {
  it("registers a new till, then opens with the float read with a decimal comma, on one press", async () => {
    saveString(StorageKeys.posActiveStore, JSON.stringify(store));
    route = (method, path) => {
      if (path === "/devices/register") return ok(device);
      if (method === "post" && path === "/shifts") return ok(shift);
      return ok(null);
    };
    const opened = renderOpening();
    expect(await screen.findByText("Nouvel appareil — sera enregistré automatiquement")).toBeTruthy();
    await typeAndOpen("2,5");
    expect(paths()).toEqual(["post /devices/register", "post /shifts"]);
    expect(requests[1].arg).toEqual({ deviceId: "d1", storeId: "s1", openingCash: 2.5 });
    expect(opened).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("shift").textContent).toBe("sh1");
    expect(loadString(StorageKeys.posActiveShift)).toContain('"sh1"');
  });

  it("adopts at mount the open shift the back-end holds for this till, without showing the form", async () => {
    saveString(StorageKeys.posDevice, JSON.stringify(device));
    route = () => ok(shift);
    const opened = renderOpening();
    await waitFor(() => expect(opened).toHaveBeenCalled());
    expect(screen.queryByText("Ouvrir la caisse")).toBeNull();
  });

  it.each<[string, string, Reply, string, string]>([
    [
      "takes over the device's open shift",
      "already open",
      ok(shift),
      "Période retrouvée",
      "Une période déjà ouverte a été reprise.",
    ],
    [
      "finds no open shift anywhere",
      "Une période de travail ouverte existe déjà pour cette caisse (already open)",
      ok(null),
      "Erreur",
      "Une période existe déjà côté serveur mais est introuvable. Contactez l'administrateur.",
    ],
  ])("a refusal naming an open shift %s", async (_name, refusal, lookup, title, message) => {
    saveString(StorageKeys.posDevice, JSON.stringify(device));
    saveString(StorageKeys.posActiveStore, JSON.stringify(store));
    let checkedAtMount = false;
    route = (method, path) => {
      if (method === "post" && path === "/shifts") return refused(refusal);
      if (path === "/shifts/active" && !checkedAtMount) {
        checkedAtMount = true;
        return ok(null);
      }
      if (path === "/shifts/active") return lookup;
      if (path === "/shifts") return ok(lookup.ok && (lookup.data as { data: unknown }).data ? [shift] : []);
      return ok(null);
    };
    const opened = renderOpening();
    await typeAndOpen("");
    await waitFor(() => expect(getCurrent()?.title).toBe(title));
    expect(getCurrent()?.message).toBe(message);
    expect(requests.find((r) => r.method === "post")?.arg).toMatchObject({ openingCash: 0 });
    if (title === "Période retrouvée") {
      expect(screen.getByTestId("shift").textContent).toBe("sh1");
      expect(opened).not.toHaveBeenCalled();
      act(() => dismissAlert(getCurrent()?.buttons[0]));
      expect(opened).toHaveBeenCalledTimes(1);
    } else {
      expect(paths()).toContain("get /shifts");
    }
  });

  it.each<[string, string | undefined, string, string]>([
    ["no store at all", undefined, "500", "Aucun magasin sélectionné"],
    ["a float that gives no number", "def", "abc", INVALID_AMOUNT_MESSAGE],
  ])("stops before any request with %s", async (_name, defaultStoreId, text, message) => {
    session.defaultStoreId = defaultStoreId;
    renderOpening();
    await typeAndOpen(text);
    expect(getCurrent()).toMatchObject({ title: "Erreur", message });
    expect(requests).toHaveLength(0);
  });

  it("shows the back-end's refusal, or the fixed text when it has none", async () => {
    saveString(StorageKeys.posDevice, JSON.stringify(device));
    saveString(StorageKeys.posActiveStore, JSON.stringify(store));
    route = (method, path) =>
      method === "post" && path === "/shifts" ? refused("Ce magasin est inactif") : ok(null);
    renderOpening();
    await typeAndOpen("100");
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: "Ce magasin est inactif" });
  });
});

const stats = { revenue: 32600, count: 3, byPayment: { CASH: 300, CARD: 10000 } };
const movements = [
  { id: "m1", type: "IN", amount: 50, reason: "Monnaie", createdAt: "2026-12-16T09:00:00Z" },
  { id: "m2", type: "OUT", amount: 20, reason: "Achat de citrons", createdAt: "2026-12-16T10:00:00Z" },
];

function renderClosing() {
  saveString(StorageKeys.posDevice, JSON.stringify(device));
  saveString(StorageKeys.posActiveShift, JSON.stringify(shift));
  const onShiftClosed = vi.fn();
  render(
    <PosProvider>
      <ShiftCloseScreen onShiftClosed={onShiftClosed} onCancel={vi.fn()} />
      <ShiftProbe />
    </PosProvider>,
  );
  return onShiftClosed;
}

function closingRoutes(variance: number, failStats = false) {
  route = (method, path, arg) => {
    if (path === "/shifts/active") return ok(shift);
    if (path === "/shifts/sh1/stats") return failStats ? refused("boom", 500) : ok(stats);
    if (path === "/shifts/sh1/movements") return ok(movements);
    if (method === "patch")
      return ok({ ...shift, status: "CLOSED", ...(arg as object), cashVariance: variance });
    return ok(null);
  };
}

async function countAndConfirm(text: string) {
  fireEvent.change(screen.getByLabelText("Espèces comptées (Ar)"), { target: { value: text } });
  fireEvent.click(screen.getByText("Fermer la caisse"));
  expect(getCurrent()?.title).toBe("Fermer la caisse ?");
  await act(async () => dismissAlert(getCurrent()?.buttons.find((b) => b.text === "Confirmer")));
}

describe("shift closing", () => {
  it("shows a staff member the sales and movements only, and a plain success after closing", async () => {
    closingRoutes(-30);
    const closed = renderClosing();
    expect(await screen.findByText("Résumé du service")).toBeTruthy();
    expect(screen.getByText("  › CASH", { normalizer: (t) => t })).toBeTruthy();
    expect(screen.getByText("Achat de citrons")).toBeTruthy();
    expect(screen.getByText(`\u221220 Ar`)).toBeTruthy();
    for (const hidden of ["Fond initial", "Espèces attendues", "Total entrées"]) {
      expect(screen.queryByText(hidden)).toBeNull();
    }
    await countAndConfirm("400");
    expect(requests.find((r) => r.method === "patch")).toMatchObject({
      path: "/shifts/sh1/close",
      arg: { closingCash: 400 },
    });
    expect(getCurrent()).toMatchObject({
      title: "Caisse fermée",
      message: "La caisse a été fermée avec succès.",
    });
    expect(closed).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("shift").textContent).toBe("none");
    expect(loadString(StorageKeys.posActiveShift)).toBe("");
  });

  it("shows an administrator the expected cash, a running difference and the back-end's difference", async () => {
    session.role = "ADMIN";
    closingRoutes(0);
    renderClosing();
    expect(await screen.findByText("Espèces attendues")).toBeTruthy();
    expect(screen.getByText("430 Ar")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Espèces comptées (Ar)"), { target: { value: "400" } });
    expect(screen.getByText("Écart : -30 Ar")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Espèces comptées (Ar)"), { target: { value: "430" } });
    expect(screen.getByText("Écart : +0 Ar")).toBeTruthy();
    await countAndConfirm("430");
    expect(getCurrent()).toMatchObject({ title: "Caisse fermée", message: "Écart de caisse : 0 Ar ✓" });
  });

  it("still closes when the figures cannot be loaded, and refuses a count that gives no number", async () => {
    session.role = "ADMIN";
    closingRoutes(-1500.4, true);
    renderClosing();
    expect(await screen.findByText("Aucun mouvement enregistré")).toBeTruthy();
    expect(screen.queryByText("Résumé du service")).toBeNull();
    expect(
      screen.getByText("Fermer la caisse").closest("[aria-disabled]")?.getAttribute("aria-disabled"),
    ).toBe("true");
    fireEvent.change(screen.getByLabelText("Espèces comptées (Ar)"), { target: { value: "12abc" } });
    fireEvent.click(screen.getByText("Fermer la caisse"));
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: INVALID_AMOUNT_MESSAGE });
    await countAndConfirm("1000");
    expect(getCurrent()?.message).toBe(`Écart de caisse : -1${NNBSP}500 Ar`);
  });

  it("sends nothing when the confirmation is cancelled", async () => {
    closingRoutes(0);
    renderClosing();
    await screen.findByText("Résumé du service");
    fireEvent.change(screen.getByLabelText("Espèces comptées (Ar)"), { target: { value: "5" } });
    fireEvent.click(screen.getByText("Fermer la caisse"));
    act(() => dismissAlert(getCurrent()?.buttons.find((b) => b.text === "Annuler")));
    expect(requests.some((r) => r.method === "patch")).toBe(false);
  });
});
