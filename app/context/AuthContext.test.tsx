import { act, render, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { api, apiPath, SESSION_KEPT_TEXT } from "@/services/api/api";
import { getApiErrorMessage } from "@/services/api/apiErrors";
import { withTestBackend } from "@/services/api/testing/appBackend";
import type { Handler, Reply } from "@/services/api/testing/httpServer";
import { getCurrent } from "@/utils/Alert";
import { brandName } from "@/utils/brand";
import * as storage from "@/utils/storage";
import { StorageKeys } from "@/utils/storage";
import { type AuthContextValue, AuthProvider, TokenSync, useAuth } from "./AuthContext";
import { storeSignIn } from "./session";

let auth: AuthContextValue;

function Probe() {
  auth = useAuth();
  return null;
}

function renderSession() {
  return render(
    <AuthProvider>
      <TokenSync />
      <Probe />
    </AuthProvider>,
  );
}

const admin = {
  id: "usr_1",
  fullName: "Hery Admin",
  email: "admin@creperie-du-port.test",
  role: "ADMIN",
  isActive: true,
};
const organization = { name: "Crêperie du Port", features: { pos: true, orders: false } };

function routes(table: Record<string, Reply | ((r: Parameters<Handler>[0]) => Reply)>): Handler {
  return (request) => {
    const entry = table[`${request.method} ${request.path}`];
    if (!entry) return { status: 404, json: { error: `no route ${request.path}` } };
    return typeof entry === "function" ? entry(request) : entry;
  };
}

function signedInStorage(refreshToken = "r0") {
  storage.saveString(StorageKeys.authToken, "a0");
  storage.saveString(StorageKeys.refreshToken, refreshToken);
  storage.save(StorageKeys.currentUser, admin);
  storage.save(StorageKeys.organization, { name: "Ancien nom" });
}

const testBackend = withTestBackend(undefined);

describe("restore at start", () => {
  it("exchanges the stored refresh token, stores the answer without PIN digits, then resolves", async () => {
    signedInStorage();
    testBackend.server.setHandler(
      routes({
        "POST /auth/refresh": {
          json: { accessToken: "a1", refreshToken: "r1", user: { ...admin, pinCode: "4321" }, organization },
          delayMs: 30,
        },
      }),
    );
    renderSession();
    expect(auth.isAuthResolved).toBe(false);
    expect(auth.isAuthenticated).toBe(false);

    await waitFor(() => expect(auth.isAuthResolved).toBe(true));

    expect(auth.isAuthenticated).toBe(true);
    const [refresh] = testBackend.server.requests;
    expect(refresh.body).toEqual({ refreshToken: "r0" });
    expect([storage.loadString(StorageKeys.authToken), storage.loadString(StorageKeys.refreshToken)]).toEqual(
      ["a1", "r1"],
    );
    expect(storage.loadString(StorageKeys.currentUser)).not.toContain("4321");
    expect(auth.currentUser?.pinCode).toBeTruthy();
    expect(auth.organization?.name).toBe("Crêperie du Port");
    expect(brandName()).toBe("Crêperie du Port");
    expect([auth.hasFeature("pos"), auth.hasFeature("orders"), auth.hasFeature("stock")]).toEqual([
      true,
      false,
      false,
    ]);
  });

  it("deletes the stored organisation when the answer carries none", async () => {
    signedInStorage();
    testBackend.server.setHandler(
      routes({
        "POST /auth/refresh": {
          json: { accessToken: "a1", refreshToken: "r1", user: admin, organization: null },
        },
      }),
    );
    renderSession();
    await waitFor(() => expect(auth.isAuthenticated).toBe(true));
    expect(storage.loadString(StorageKeys.organization)).toBeNull();
    expect(auth.hasFeature("stock")).toBe(true);
  });

  it("ends the stored session when the refresh is refused, keeping the till's own keys", async () => {
    signedInStorage();
    storage.saveString(StorageKeys.organizationCode, "creperie-du-port");
    storage.saveString(StorageKeys.posDevice, '{"id":"dev_1"}');
    testBackend.server.setHandler(
      routes({ "POST /auth/refresh": { status: 401, json: { error: "Session expirée" } } }),
    );
    renderSession();
    await waitFor(() => expect(auth.isAuthResolved).toBe(true));
    expect(auth.isAuthenticated).toBe(false);
    expect(storage.loadString(StorageKeys.refreshToken)).toBeNull();
    expect(storage.loadString(StorageKeys.currentUser)).toBeNull();
    expect(storage.loadString(StorageKeys.organizationCode)).toBe("creperie-du-port");
    expect(storage.loadString(StorageKeys.posDevice)).toBe('{"id":"dev_1"}');
    expect(getCurrent()).toBeNull();
  });

  it.each<[string, boolean, Reply]>([
    ["no answer", true, { drop: true }],
    ["a 503", true, { status: 503, json: { error: "Service indisponible" } }],
    ["a full disk (507)", true, { status: 507, json: { error: "Disque plein" } }],
    ["a refusal (401)", false, { status: 401, json: { error: "Session expirée" } }],
    ["a refusal (403)", false, { status: 403, json: { error: "Compte désactivé" } }],
  ])("at start, a refresh that meets %s: the stored session kept %s", async (_case, kept, reply) => {
    signedInStorage();
    testBackend.server.setHandler(routes({ "POST /auth/refresh": reply }));
    renderSession();
    await waitFor(() => expect(auth.isAuthResolved).toBe(true));
    expect(auth.isAuthenticated).toBe(kept);
    expect(storage.loadString(StorageKeys.refreshToken)).toBe(kept ? "r0" : null);
    expect(auth.currentUser?.id).toBe(kept ? admin.id : undefined);
    expect(getCurrent()).toBeNull();
  });

  it.each<[string, Reply]>([
    ["no answer", { drop: true }],
    ["a 502 after the back-end renewed it", { status: 502, json: { error: "Bad Gateway" } }],
  ])(
    "at start, a renewal whose answer is lost (%s) is asked again at once and keeps the session",
    async (_case, lost) => {
      signedInStorage();
      let sent = 0;
      testBackend.server.setHandler(
        routes({
          "POST /auth/refresh": () =>
            ++sent === 1
              ? lost
              : { json: { accessToken: "a1", refreshToken: "r1", user: admin, organization } },
        }),
      );
      renderSession();
      await waitFor(() => expect(auth.isAuthResolved).toBe(true));
      expect(auth.isAuthenticated).toBe(true);
      expect(testBackend.server.requests.map((r) => r.body)).toEqual([
        { refreshToken: "r0" },
        { refreshToken: "r0" },
      ]);
      expect([
        storage.loadString(StorageKeys.authToken),
        storage.loadString(StorageKeys.refreshToken),
      ]).toEqual(["a1", "r1"]);
      expect(getCurrent()).toBeNull();
    },
  );

  it("resolves as a guest without any request when no refresh token is stored", async () => {
    renderSession();
    await waitFor(() => expect(auth.isAuthResolved).toBe(true));
    expect(auth.isAuthenticated).toBe(false);
    expect(testBackend.server.requests).toHaveLength(0);
  });
});

describe("logout", () => {
  const kept = {
    [StorageKeys.organizationCode]: "creperie-du-port",
    [StorageKeys.posDevice]: '{"id":"dev_1"}',
    [StorageKeys.posDeviceKey]: "key-1",
    [StorageKeys.posActiveShift]: '{"id":"shf_1","status":"OPEN"}',
    [StorageKeys.printerConfig]: '{"autoPrint":true}',
    [StorageKeys.printerStore]: '{"printers":[]}',
    [StorageKeys.voiceAnnouncementsEnabled]: "false",
    [StorageKeys.languageTag]: "fr",
    [StorageKeys.themeScheme]: "light",
    loyalty_done_ord_1: "done",
  };

  it("clears exactly the session keys, once, even when called twice at the same time", async () => {
    signedInStorage();
    for (const [key, value] of Object.entries(kept)) storage.saveString(key, value);
    storage.saveString(StorageKeys.authEmail, "admin@creperie-du-port.test");
    storage.saveString(StorageKeys.posActiveStore, '{"id":"sto_1"}');
    storage.saveString(StorageKeys.navigationState, "{}");
    testBackend.server.setHandler(
      routes({
        "POST /auth/refresh": { json: { accessToken: "a1", refreshToken: "r1", user: admin, organization } },
        "POST /auth/logout": { json: {}, delayMs: 20 },
      }),
    );
    renderSession();
    await waitFor(() => expect(auth.isAuthenticated).toBe(true));

    await act(() => Promise.all([auth.logout(), auth.logout()]));

    const logouts = () => testBackend.server.requests.filter((r) => r.path === "/auth/logout");
    await waitFor(() => expect(logouts()).toHaveLength(1));
    expect(logouts()[0].body).toEqual({ refreshToken: "r1" });
    for (const key of [
      StorageKeys.authToken,
      StorageKeys.refreshToken,
      StorageKeys.currentUser,
      StorageKeys.organization,
      StorageKeys.navigationState,
    ]) {
      expect(storage.loadString(key), key).toBeNull();
    }
    expect(storage.loadString(StorageKeys.authEmail)).toBe("");
    expect(storage.loadString(StorageKeys.posActiveStore)).toBe("");
    for (const [key, value] of Object.entries(kept)) expect(storage.loadString(key), key).toBe(value);
    expect(auth.isAuthenticated).toBe(false);
    expect(auth.isAuthResolved).toBe(true);
    expect(getCurrent()).toBeNull();
  });

  it("clears the local session although the back-end refuses the logout", async () => {
    signedInStorage();
    testBackend.server.setHandler(
      routes({
        "POST /auth/refresh": { json: { accessToken: "a1", refreshToken: "r1", user: admin } },
        "POST /auth/logout": { status: 500, json: { error: "panne" } },
      }),
    );
    renderSession();
    await waitFor(() => expect(auth.isAuthenticated).toBe(true));
    await act(() => auth.logout());
    expect(storage.loadString(StorageKeys.authToken)).toBeNull();
  });
});

describe("a session ended while its requests run", () => {
  /** Signed in as A (tokens a1/r1); `held` paths answer only when the test releases them. */
  async function signedInA(held: Record<string, Reply>) {
    signedInStorage();
    const release = new Map<string, () => void>();
    const arrived = new Map<string, Promise<void>>();
    const gates = new Map<string, () => void>();
    for (const path of Object.keys(held)) arrived.set(path, new Promise((ok) => gates.set(path, ok)));
    let restored = false;
    testBackend.server.setHandler((request) => {
      if (request.path === "/auth/refresh" && !restored) {
        restored = true;
        return { json: { accessToken: "a1", refreshToken: "r1", user: admin, organization } };
      }
      const reply = held[request.path];
      if (!reply) return { json: {} };
      gates.get(request.path)?.();
      return new Promise<Reply>((ok) => release.set(request.path, () => ok(reply)));
    });
    renderSession();
    await waitFor(() => expect(auth.isAuthenticated).toBe(true));
    return {
      arrived: (path: string) => arrived.get(path) as Promise<void>,
      release: (path: string) => release.get(path)?.(),
    };
  }
  const logouts = () => testBackend.server.requests.filter((r) => r.path === "/auth/logout");

  it("logout clears the screen at once and revokes the session in the background", async () => {
    const backend = await signedInA({ "/auth/logout": { json: {} } });
    await act(() => auth.logout());
    expect(auth.isAuthenticated).toBe(false);
    expect(storage.loadString(StorageKeys.refreshToken)).toBeNull();
    await backend.arrived("/auth/logout");
    expect(logouts().map((r) => r.body)).toEqual([{ refreshToken: "r1" }]);
    backend.release("/auth/logout");
  });

  it("a 401 of a request sent before a voluntary logout shows no alert and renews nothing", async () => {
    const backend = await signedInA({ "/x": { status: 401, json: { error: "expired" } } });
    const poll = api.get(apiPath`/x`);
    await backend.arrived("/x");
    await act(() => auth.logout());
    backend.release("/x");
    expect((await act(() => poll)).status).toBe(401);
    expect(getCurrent()).toBeNull();
    expect(testBackend.server.requests.filter((r) => r.path === "/auth/refresh")).toHaveLength(1);
  });

  it("A's late refresh after A's logout and B's sign-in leaves B signed in", async () => {
    const backend = await signedInA({
      "/x": { status: 401, json: { error: "expired" } },
      "/auth/refresh": { json: { accessToken: "a-late", refreshToken: "r-late", organization } },
    });
    const poll = api.get(apiPath`/x`);
    await backend.arrived("/x");
    backend.release("/x");
    await backend.arrived("/auth/refresh");
    await act(() => auth.logout());
    act(() =>
      storeSignIn({
        accessToken: "a-B",
        refreshToken: "r-B",
        user: { ...admin, role: "STAFF", id: "usr_B" },
      }),
    );
    backend.release("/auth/refresh");

    expect((await act(() => poll)).status).toBe(401);
    expect([storage.loadString(StorageKeys.authToken), storage.loadString(StorageKeys.refreshToken)]).toEqual(
      ["a-B", "r-B"],
    );
    expect(auth.isAuthenticated).toBe(true);
    expect(auth.currentUser?.id).toBe("usr_B");
    expect(getCurrent()).toBeNull();
    await waitFor(() => expect(logouts().map((r) => r.body)).toEqual([{ refreshToken: "r1" }]));
  });
});

describe("token refresh by the client", () => {
  async function signedIn(refreshAnswer: Record<string, unknown> | Reply) {
    signedInStorage();
    let refreshes = 0;
    testBackend.server.setHandler(
      routes({
        "POST /auth/refresh": () => {
          refreshes += 1;
          if (refreshes === 1)
            return { json: { accessToken: "a1", refreshToken: "r1", user: admin, organization } };
          return "status" in refreshAnswer || "drop" in refreshAnswer
            ? (refreshAnswer as Reply)
            : { json: refreshAnswer };
        },
        "GET /x": (r) =>
          r.headers.authorization === "Bearer a2" ? { json: { result: "ok" } } : { status: 401, json: {} },
        "POST /auth/logout": { json: {} },
      }),
    );
    renderSession();
    await waitFor(() => expect(auth.isAuthenticated).toBe(true));
  }

  it.each([
    [
      "replaces the stored organisation with the one it carries",
      { organization: { name: "Nouveau" } },
      "Nouveau",
    ],
    ["keeps the stored organisation when it carries none", {}, "Crêperie du Port"],
    ["deletes the stored organisation when it carries null", { organization: null }, undefined],
  ])("%s", async (_case, extra, expectedName) => {
    await signedIn({ accessToken: "a2", refreshToken: "r2", ...extra });

    const answer = await act(() => api.get(apiPath`/x`));

    expect(answer.ok).toBe(true);
    expect([storage.loadString(StorageKeys.authToken), storage.loadString(StorageKeys.refreshToken)]).toEqual(
      ["a2", "r2"],
    );
    expect(auth.organization?.name).toBe(expectedName);
    expect(auth.currentUser?.id).toBe(admin.id);
  });

  it.each<[string, boolean, Reply]>([
    ["no answer", true, { drop: true }],
    ["a 503", true, { status: 503, json: { error: "Service indisponible" } }],
    ["a full disk (507)", true, { status: 507, json: { error: "Disque plein" } }],
    ["a refusal (401)", false, { status: 401, json: { error: "Session expirée" } }],
  ])("a renewal that meets %s: the session kept, nothing revoked %s", async (_case, kept, reply) => {
    await signedIn(reply);

    const answer = await act(() => api.get(apiPath`/x`));

    expect(answer.ok).toBe(false);
    await waitFor(() => expect(auth.isAuthenticated).toBe(kept));
    const logouts = () => testBackend.server.requests.filter((r) => r.path === "/auth/logout");
    if (kept) {
      expect(getApiErrorMessage(answer)).toBe(SESSION_KEPT_TEXT);
      expect([
        storage.loadString(StorageKeys.authToken),
        storage.loadString(StorageKeys.refreshToken),
      ]).toEqual(["a1", "r1"]);
      expect(auth.currentUser?.id).toBe(admin.id);
      expect(getCurrent()).toBeNull();
      await new Promise((resolve) => setTimeout(resolve, 50));
      expect(logouts()).toHaveLength(0);
    } else {
      expect(getCurrent()?.title).toBe("Session expired");
      await waitFor(() => expect(logouts()).toHaveLength(1));
    }
  });

  it("ends an expired session with the alert when the refresh is refused", async () => {
    await signedIn({ status: 401, json: { error: "Session expirée — reconnectez-vous" } });

    const answer = await act(() => api.get(apiPath`/x`));

    expect(answer.status).toBe(401);
    await waitFor(() => expect(auth.isAuthenticated).toBe(false));
    expect(getCurrent()).toMatchObject({
      title: "Session expired",
      message: "Please sign in again to continue.",
      buttons: [{ text: "OK" }],
    });
    expect(storage.loadString(StorageKeys.refreshToken)).toBeNull();
    // The back-end is told in the background.
    await waitFor(() =>
      expect(testBackend.server.requests.filter((r) => r.path === "/auth/logout")).toHaveLength(1),
    );
  });
});
