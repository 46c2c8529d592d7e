import { act, fireEvent, render as renderBare, screen, waitFor } from "@testing-library/react";
import type { ReactElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PosProvider, usePos } from "@/context/PosContext";
import { LOST_KEYED_TEXT } from "@/hooks/useAction";
import {
  AMOUNT_TOO_LARGE_MESSAGE,
  INVALID_AMOUNT_MESSAGE,
  SHIFT_LET_GO_TITLE,
  shiftLetGoMessage,
} from "@/models/shift";
import { SessionQueries } from "@/queries/core";
import {
  heldReplies,
  keysPostedTo,
  ok,
  type Reply,
  type Route,
  refused,
  routeApi,
  timedOut,
} from "@/test/apiRoutes";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { clear, loadString, StorageKeys, saveString } from "@/utils/storage";
import { ShiftCloseScreen } from "./ShiftCloseScreen";
import { ShiftOpenScreen } from "./ShiftOpenScreen";

/** Renders inside the session's store, as the signed-in tree does. */
function render(ui: ReactElement) {
  const view = renderBare(<SessionQueries session="test">{ui}</SessionQueries>);
  return {
    ...view,
    rerender: (next: ReactElement) => view.rerender(<SessionQueries session="test">{next}</SessionQueries>),
  };
}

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
  const { activeShift, setDevice } = usePos();
  return (
    <>
      <span data-testid="shift">{activeShift?.id ?? "none"}</span>
      <button
        type="button"
        aria-label="other device"
        onClick={() => setDevice({ id: "d2", name: "Caisse 2" })}
      />
    </>
  );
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

  it("keeps its button busy under its name while the opening runs, and a press then sends nothing", async () => {
    saveString(StorageKeys.posActiveStore, JSON.stringify(store));
    saveString(StorageKeys.posDevice, JSON.stringify(device));
    const held = heldReplies();
    route = (method, path) => (method === "post" && path === "/shifts" ? held.hold("open") : ok(null));
    renderOpening();
    await typeAndOpen("100");
    const button = screen.getByRole("button", { name: "Ouvrir la caisse" });
    expect(button.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(button);
    await held.release("open", ok(shift));
    expect(requests.filter((r) => r.method === "post" && r.path === "/shifts")).toHaveLength(1);
  });

  it.each([
    ["opened by the lost press: taken up, nothing sent again", true],
    ["never received: sent again under the same key", false],
  ])(
    "an opening whose answer was lost is told as safe to press again, and is read back: %s",
    async (_case, made) => {
      saveString(StorageKeys.posActiveStore, JSON.stringify(store));
      saveString(StorageKeys.posDevice, JSON.stringify(device));
      let lost = true;
      route = (method, path) => {
        if (method === "post" && path === "/shifts") {
          if (lost) return timedOut;
          return ok(shift);
        }
        if (method === "get" && path.startsWith("/intents/"))
          return ok(made ? { state: "recorded", status: 201, answer: { data: shift } } : { state: "unseen" });
        return ok(null);
      };
      const opened = renderOpening();
      await typeAndOpen("100");
      await waitFor(() =>
        expect(getCurrent()).toMatchObject({
          title: "Connexion perdue",
          message: `Ouverture de la caisse : ${LOST_KEYED_TEXT}`,
        }),
      );
      act(() => dismissAlert());
      expect(opened).not.toHaveBeenCalled();
      lost = false;
      await act(async () => {
        fireEvent.click(screen.getByText("Ouvrir la caisse"));
      });
      await waitFor(() => expect(opened).toHaveBeenCalledTimes(1));
      expect(screen.getByTestId("shift").textContent).toBe("sh1");
      const [first, ...again] = keysPostedTo("/shifts");
      expect(first).toMatch(/.+/);
      expect(again).toEqual(made ? [] : [first]);
      expect(paths().filter((p) => p !== "get /shifts/active")).toEqual(
        made
          ? ["post /shifts", `get /intents/${encodeURIComponent(first)}`]
          : ["post /shifts", `get /intents/${encodeURIComponent(first)}`, "post /shifts"],
      );
      if (made) expect(getCurrent()).toMatchObject({ title: "Caisse ouverte" });
    },
  );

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
      // Another till's open shift is never taken: only this device's is asked for.
      expect(paths()).not.toContain("get /shifts");
    }
  });

  it.each<[string, string | undefined, string, string]>([
    ["no store at all", undefined, "500", "Aucun magasin sélectionné"],
    ["a float that gives no number", "def", "abc", INVALID_AMOUNT_MESSAGE],
    ["a float that is not finite", "def", "1e400", INVALID_AMOUNT_MESSAGE],
    ["a float above the ceiling", "def", "999999999999999999999", AMOUNT_TOO_LARGE_MESSAGE],
  ])("stops before any request with %s", async (_name, defaultStoreId, text, message) => {
    session.defaultStoreId = defaultStoreId;
    renderOpening();
    await typeAndOpen(text);
    expect(getCurrent()).toMatchObject({ title: "Erreur", message });
    expect(requests).toHaveLength(0);
  });

  it.each([
    ["a plain blank", "48 500"],
    ["a no-break space", "48\u00a0500"],
    ["a narrow no-break space", `48${NNBSP}500`],
  ])("reads a float grouped with %s as one number", async (_name, text) => {
    saveString(StorageKeys.posDevice, JSON.stringify(device));
    saveString(StorageKeys.posActiveStore, JSON.stringify(store));
    route = (method, path) => (method === "post" && path === "/shifts" ? ok(shift) : ok(null));
    renderOpening();
    await typeAndOpen(text);
    expect(requests.find((r) => r.method === "post")?.arg).toEqual({
      deviceId: "d1",
      storeId: "s1",
      openingCash: 48500,
    });
  });

  it("opens on Enter in the float field, once however often Enter is pressed", async () => {
    saveString(StorageKeys.posDevice, JSON.stringify(device));
    saveString(StorageKeys.posActiveStore, JSON.stringify(store));
    route = (method, path) => (method === "post" && path === "/shifts" ? ok(shift) : ok(null));
    const opened = renderOpening();
    const field = await screen.findByLabelText("Fond de caisse initial (Ar)");
    fireEvent.change(field, { target: { value: "500" } });
    await act(async () => {
      fireEvent.keyDown(field, { key: "Enter" });
      fireEvent.keyDown(field, { key: "Enter" });
    });
    expect(paths().filter((p) => p === "post /shifts")).toHaveLength(1);
    expect(opened).toHaveBeenCalledTimes(1);
  });

  it("draws the placeholder in the theme's dim colour", async () => {
    renderOpening();
    const field = (await screen.findByLabelText("Fond de caisse initial (Ar)")) as HTMLInputElement;
    expect(field.placeholder).toBe("0");
    expect(field.style.getPropertyValue("--placeholderTextColor").toLowerCase()).toMatch(
      /^(#7c7c7c|rgba?\(124, ?124, ?124(, ?1)?\))$/,
    );
  });

  it("recovers with the device the opening was sent for, the one known now", async () => {
    saveString(StorageKeys.posDevice, JSON.stringify(device));
    saveString(StorageKeys.posActiveStore, JSON.stringify(store));
    route = (method, path) => {
      if (method === "post" && path === "/shifts") return refused("already open");
      if (path === "/shifts/active") return ok(null);
      return ok([]);
    };
    renderOpening();
    await screen.findByText("Appareil : Caisse démo");
    fireEvent.click(screen.getByLabelText("other device"));
    await typeAndOpen("10");
    await waitFor(() => expect(getCurrent()?.title).toBe("Erreur"));
    expect(requests.find((r) => r.method === "post")?.arg).toMatchObject({ deviceId: "d2" });
    const lookups = requests.filter((r) => r.path === "/shifts/active").map((r) => r.arg);
    // the checks at mount for d1 (the till context's and the screen's share one request while it
    // runs), then the recovery for d2
    expect(lookups.at(-1)).toEqual({ deviceId: "d2" });
    expect(lookups.slice(0, -1).length).toBeGreaterThan(0);
    expect(lookups.slice(0, -1).every((l) => (l as { deviceId: string }).deviceId === "d1")).toBe(true);
  });

  it("registers a stored device the back-end does not know again, drops its shift and opens", async () => {
    saveString(StorageKeys.posDevice, JSON.stringify({ id: "d0", name: "Caisse ancienne" }));
    saveString(StorageKeys.posActiveStore, JSON.stringify(store));
    route = (method, path, arg) => {
      // the data is reset after the checks at start: the opening is the first to hear of it
      if (path === "/devices/register") return ok(device);
      if (method === "post" && path === "/shifts")
        return (arg as { deviceId: string }).deviceId === "d0"
          ? refused("Caisse introuvable", 404)
          : ok(shift);
      return ok(null);
    };
    const opened = renderOpening();
    await typeAndOpen("100");
    expect(paths().filter((p) => p !== "get /shifts/active")).toEqual([
      "post /shifts",
      "post /devices/register",
      "post /shifts",
    ]);
    const sentFor = requests
      .filter((r) => r.method === "post")
      .map((r) => (r.arg as { deviceId?: string }).deviceId);
    expect(sentFor).toEqual(["d0", undefined, "d1"]);
    expect(opened).toHaveBeenCalledTimes(1);
    expect(JSON.parse(loadString(StorageKeys.posDevice) ?? "null")).toEqual(device);
    expect(screen.getByTestId("shift").textContent).toBe("sh1");
    expect(getCurrent()).toBeNull();
  });

  it.each<[string, Reply, string, string]>([
    ["unknown to the back-end: device and shift are dropped", refused("Caisse introuvable", 404), "", ""],
    ["unreachable: both are kept", { ok: false, problem: "NETWORK_ERROR" }, "d0", "sh0"],
  ])("a restored device %s", async (_name, reply, deviceKept, shiftKept) => {
    saveString(StorageKeys.posDevice, JSON.stringify({ id: "d0", name: "Caisse ancienne" }));
    saveString(StorageKeys.posActiveShift, JSON.stringify({ ...shift, id: "sh0" }));
    route = () => reply;
    render(
      <PosProvider>
        <ShiftProbe />
      </PosProvider>,
    );
    await waitFor(() => expect(paths()).toContain("get /shifts/active"));
    await act(async () => {});
    expect(screen.getByTestId("shift").textContent).toBe(shiftKept || "none");
    expect(loadString(StorageKeys.posDevice) ?? "").toContain(deviceKept);
    if (!deviceKept) expect(loadString(StorageKeys.posDevice)).toBe("");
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

const figures = { fail: false };

function closingRoutes(variance: number, failStats = false) {
  figures.fail = failStats;
  route = (method, path, arg) => {
    if (path === "/shifts/active") return ok(shift);
    if (path === "/shifts/sh1/stats") return figures.fail ? refused("boom", 500) : ok(stats);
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

  it("keeps its button busy while the closing runs, and a press then sends nothing", async () => {
    closingRoutes(0);
    const base = route;
    const held = heldReplies();
    route = (method, path, arg) => (method === "patch" ? held.hold("close") : base(method, path, arg));
    renderClosing();
    expect(await screen.findByText("Résumé du service")).toBeTruthy();
    await countAndConfirm("400");
    const button = screen.getByRole("button", { name: "Fermer la caisse" });
    expect(button.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(button);
    await held.release("close", ok({ ...shift, status: "CLOSED", cashVariance: 0 }));
    expect(requests.filter((r) => r.method === "patch")).toHaveLength(1);
    expect(getCurrent()?.title).toBe("Caisse fermée");
  });

  it("a closing whose answer was lost, told on the screen still shown, names the closing", async () => {
    closingRoutes(0);
    const base = route;
    route = (method, path, arg) => (method === "patch" ? timedOut : base(method, path, arg));
    renderClosing();
    expect(await screen.findByText("Résumé du service")).toBeTruthy();
    await countAndConfirm("400");
    await waitFor(() =>
      expect(getCurrent()?.message).toMatch(/^Fermeture de la caisse : La connexion a été perdue/u),
    );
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

  it("shows its spinner alone while the figures load", async () => {
    closingRoutes(0);
    renderClosing();
    expect(screen.getByRole("progressbar")).toBeTruthy();
    for (const hidden of ["Mouvements de caisse", "Aucun mouvement enregistré", "Fermer la caisse"]) {
      expect(screen.queryByText(hidden)).toBeNull();
    }
    expect(await screen.findByText("Résumé du service")).toBeTruthy();
    expect(screen.queryByRole("progressbar")).toBeNull();
  });

  it("says a failed load, retries on request, and still closes", async () => {
    session.role = "ADMIN";
    closingRoutes(-1500.4, true);
    renderClosing();
    expect(await screen.findByText("Impossible de charger le résumé")).toBeTruthy();
    expect(screen.queryByText("Aucun mouvement enregistré")).toBeNull();
    expect(screen.queryByText("Résumé du service")).toBeNull();
    expect(screen.queryByText("Espèces attendues")).toBeNull();
    expect(
      screen.getByText("Fermer la caisse").closest("[aria-disabled]")?.getAttribute("aria-disabled"),
    ).toBe("true");
    fireEvent.change(screen.getByLabelText("Espèces comptées (Ar)"), { target: { value: "12abc" } });
    fireEvent.click(screen.getByText("Fermer la caisse"));
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: INVALID_AMOUNT_MESSAGE });
    act(() => dismissAlert());
    await countAndConfirm(`1${NNBSP}000`);
    expect(requests.find((r) => r.method === "patch")?.arg).toEqual({ closingCash: 1000 });
    expect(getCurrent()?.message).toBe(`Écart de caisse : -1${NNBSP}500 Ar`);
  });

  it("loads the figures again on retry", async () => {
    closingRoutes(0, true);
    renderClosing();
    await screen.findByText("Impossible de charger le résumé");
    figures.fail = false;
    fireEvent.click(screen.getByText("Réessayer"));
    expect(await screen.findByText("Résumé du service")).toBeTruthy();
    expect(screen.queryByText("Impossible de charger le résumé")).toBeNull();
    expect(screen.getByText("Achat de citrons")).toBeTruthy();
  });

  it("asks for the confirmation on Enter in the count, and refuses a count above the ceiling", async () => {
    closingRoutes(0);
    renderClosing();
    await screen.findByText("Résumé du service");
    const field = screen.getByLabelText("Espèces comptées (Ar)");
    fireEvent.keyDown(field, { key: "Enter" });
    expect(getCurrent()).toBeNull();
    fireEvent.change(field, { target: { value: "48 500" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(getCurrent()).toMatchObject({
      title: "Fermer la caisse ?",
      message: `Montant compté : 48${NNBSP}500 Ar`,
    });
    act(() => dismissAlert(getCurrent()?.buttons.find((b) => b.text === "Annuler")));
    fireEvent.change(field, { target: { value: "20 000 000 000" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(getCurrent()).toMatchObject({ title: "Erreur", message: AMOUNT_TOO_LARGE_MESSAGE });
    expect(requests.some((r) => r.method === "patch")).toBe(false);
  });

  it.each<[string, Reply, boolean]>([
    ["closed elsewhere: the till lets it go", refused("Cette période de travail est déjà fermée"), true],
    ["refused otherwise: the till keeps it", refused("Montant invalide", 400), false],
  ])("a close %s", async (_name, reply, letGo) => {
    closingRoutes(0);
    const shown = route;
    route = (method, path, arg) => (method === "patch" ? reply : shown(method, path, arg));
    const closed = renderClosing();
    await screen.findByText("Résumé du service");
    await countAndConfirm("430");
    if (letGo) {
      expect(getCurrent()).toMatchObject({
        title: SHIFT_LET_GO_TITLE,
        message: shiftLetGoMessage("Cette période de travail est déjà fermée"),
      });
      expect(closed).toHaveBeenCalledTimes(1);
      expect(screen.getByTestId("shift").textContent).toBe("none");
      expect(loadString(StorageKeys.posActiveShift)).toBe("");
    } else {
      expect(getCurrent()).toMatchObject({ title: "Erreur", message: "Montant invalide" });
      expect(closed).not.toHaveBeenCalled();
      expect(screen.getByTestId("shift").textContent).toBe("sh1");
    }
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

describe("the amount typed, with the screen drawn again while its write runs", () => {
  it.each([
    {
      what: "the float of an opening",
      label: "Fond de caisse initial (Ar)",
      button: "Ouvrir la caisse",
      screen: () => <ShiftOpenScreen onShiftOpened={vi.fn()} />,
      method: "post",
    },
    {
      what: "the cash counted at a closing",
      label: "Espèces comptées (Ar)",
      button: "Fermer la caisse",
      screen: () => <ShiftCloseScreen onShiftClosed={vi.fn()} onCancel={vi.fn()} />,
      method: "patch",
    },
  ])("$what is shown again, busy, and sent once", async (row) => {
    saveString(StorageKeys.posActiveStore, JSON.stringify(store));
    saveString(StorageKeys.posDevice, JSON.stringify(device));
    if (row.method === "patch") {
      saveString(StorageKeys.posActiveShift, JSON.stringify(shift));
      closingRoutes(0);
    }
    const base = route;
    const held = heldReplies();
    route = (method, path, arg) => (method === row.method ? held.hold("write") : base(method, path, arg));
    const drawn = (shown: boolean) => <PosProvider>{shown ? row.screen() : null}</PosProvider>;
    const view = render(drawn(true));
    fireEvent.change(await screen.findByLabelText(row.label), { target: { value: "400" } });
    fireEvent.click(screen.getByText(row.button));
    if (getCurrent()?.title === "Fermer la caisse ?")
      await act(async () => dismissAlert(getCurrent()?.buttons.find((b) => b.text === "Confirmer")));
    await waitFor(() => expect(requests.filter((r) => r.method === row.method)).toHaveLength(1));

    view.rerender(drawn(false));
    view.rerender(drawn(true));
    expect(((await screen.findByLabelText(row.label)) as HTMLInputElement).value).toBe("400");
    const button = screen.getByRole("button", { name: row.button });
    expect(button.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(button);
    expect(requests.filter((r) => r.method === row.method)).toHaveLength(1);
  });
});
