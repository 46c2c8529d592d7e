import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { AuthProvider, TokenSync } from "@/context/AuthContext";
import { PymProvider } from "@/context/PymContext";
import { LOST_KEYED_TEXT } from "@/hooks/useAction";
import { ARRIVAL_GUARD_MS } from "@/hooks/useArrivalGuard";
import { AppNavigator } from "@/navigators/AppNavigator";
import { navigationRef } from "@/navigators/navigationUtilities";
import { api } from "@/services/api/api";
import { withTestBackend } from "@/services/api/testing/appBackend";
import type { RecordedRequest, Reply } from "@/services/api/testing/httpServer";
import { drawnDuring } from "@/test/drawnComponents";
import { TestSafeArea } from "@/test/TestSafeArea";
import { ThemeProvider } from "@/theme/context";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { SIGN_IN_TIMEOUT_TEXT } from "@/utils/authAlert";
import * as storage from "@/utils/storage";
import { StorageKeys } from "@/utils/storage";

let overrides: Record<string, Reply | ((r: RecordedRequest) => Reply | Promise<Reply>)> = {};

const staff = {
  id: "usr_2",
  fullName: "Lova Caisse",
  email: "caisse@creperie-du-port.test",
  role: "STAFF",
  isActive: true,
  pinCode: "••••",
};
const signedIn = {
  accessToken: "a1",
  refreshToken: "r1",
  user: staff,
  organization: { name: "Crêperie du Port" },
};

function backend(request: RecordedRequest): Reply | Promise<Reply> {
  const key = `${request.method} ${request.path}`;
  const entry = overrides[key];
  if (entry) return typeof entry === "function" ? entry(request) : entry;
  if (key === "GET /public/bootstrap-status") return { json: { result: { bootstrapEnabled: false } } };
  if (key === "GET /health") return { json: { timestamp: "2026-12-16T05:00:00.000Z" } };
  if (key === "GET /auth/profile") return { json: { result: { user: staff } } };
  if (key === "GET /stores/me") return { json: { data: [{ id: "s1", name: "Analakely", isActive: true }] } };
  if (request.method === "GET") return { json: { result: [] } };
  return { status: 404, json: { error: "Route inconnue" } };
}

function renderApp() {
  render(
    <TestSafeArea>
      <AuthProvider>
        <TokenSync />
        <PymProvider>
          <ThemeProvider>
            <AppNavigator />
          </ThemeProvider>
        </PymProvider>
      </AuthProvider>
    </TestSafeArea>,
  );
}

function field(testId: string): HTMLInputElement {
  return screen.getByTestId(testId) as HTMLInputElement;
}
function type(testId: string, value: string) {
  fireEvent.change(field(testId), { target: { value } });
}
function press(testId: string) {
  fireEvent.click(screen.getByTestId(testId));
}
/** Signed in, the profile is a tile of the "Plus" tab, behind the store gate. */
async function showProfile() {
  // The tab bar is drawn a moment before the tab navigator's first state reaches the container,
  // and that state, once it lands, replaces whatever a press in between chose: wait for it first.
  await waitFor(() => expect(navigationRef.getRootState()?.routes[0]?.state?.type).toBe("tab"));
  fireEvent.click(screen.getByTestId("tab-MoreTab"));
  fireEvent.click(await screen.findByTestId("more-tile-profile"));
  await screen.findByText("Profile and session");
}
/** Waits until the button takes presses (a guest screen's buttons wait a moment after it appears). */
async function armed(testId: string) {
  await waitFor(() => expect(screen.getByTestId(testId).getAttribute("aria-disabled")).not.toBe("true"));
}
/** The registration screen from the sign-in, ready for presses. */
async function openRegistration() {
  await armed("bootstrap-admin");
  press("bootstrap-admin");
  await screen.findByText("Bootstrap the first admin");
  await armed("register-submit");
}
/** A registration typed in full (the confirmation may differ from the password). */
function typeRegistration(fullName = "Hery", confirm = "Admin#2026x") {
  type("register-full-name", fullName);
  type("register-email", "hery@test.mg");
  type("register-password", "Admin#2026x");
  type("register-confirm-password", confirm);
}
/** The sign-in screen, shown and ready for presses. */
async function signInReady() {
  await screen.findByText(/— connexion$/);
  await armed("login-submit");
}
/** An answer held back until `release()`: what the screen does before it lands, however long that takes. */
function heldAnswer(reply: Reply) {
  let release = () => {};
  const released = new Promise<void>((resolve) => {
    release = resolve;
  });
  return {
    answer: async () => {
      await released;
      return reply;
    },
    release: () => release(),
  };
}
/** The next request sent by `api.post` waits, and its answer is lost (a time-out) on `lose()`. */
function firstPostLost() {
  let lose = () => {};
  const post = vi.spyOn(api, "post");
  post.mockClear();
  post.mockImplementationOnce(
    () => new Promise((resolve) => (lose = () => resolve({ ok: false, problem: "TIMEOUT_ERROR" } as never))),
  );
  return { post, lose: () => lose() };
}
function sent(path: string): RecordedRequest[] {
  return testBackend.server.requests.filter((r) => r.path === path);
}

const testBackend = withTestBackend(backend, () => {
  overrides = {};
});

describe("sign-in screen", () => {
  // The rest of the screen, and every reader of the session, get the same props from key to key.
  it.each([
    {
      field: "login-email",
      fields: 1,
      notDrawn: ["AppNavigator", "TokenSync", "LoginScreen", "AuthHeader", "Button"],
    },
    {
      field: "login-organization",
      fields: 1,
      notDrawn: ["SessionEmailField", "AuthHeader", "ModeToggle", "Button"],
    },
    // The password is the opening's draft: its field holds the key, and nothing is drawn.
    {
      field: "login-password",
      fields: 0,
      notDrawn: ["SessionEmailField", "AuthHeader", "ModeToggle", "Button"],
    },
  ])("a key typed in $field draws that field alone", async ({ field: id, fields, notDrawn }) => {
    renderApp();
    await signInReady();
    const drawn = drawnDuring(() => type(id, "c"));
    expect(field(id).value).toBe("c");
    expect(drawn.get("TextField") ?? 0).toBe(fields);
    // Nor its input: the key is already drawn by the page.
    expect(drawn.has("TextInput")).toBe(false);
    expect(notDrawn.filter((name) => drawn.has(name))).toEqual([]);
  });

  it("a key typed in the e-mail draws nothing when it leaves its check as it was", async () => {
    renderApp();
    await signInReady();
    type("login-email", "c");
    const drawn = drawnDuring(() => type("login-email", "ca"));
    expect(field("login-email").value).toBe("ca");
    expect([...drawn.keys()]).toEqual([]);
    expect(screen.getByText("Email is invalid")).toBeTruthy();
    // The check follows the text: a valid e-mail takes its error away.
    type("login-email", "caisse@creperie-du-port.test");
    expect(screen.queryByText("Email is invalid")).toBeNull();
  });

  it("sends the organisation code trimmed and lower-cased while the field keeps it as typed", async () => {
    overrides["POST /auth/login"] = { json: signedIn };
    renderApp();
    await signInReady();
    expect(screen.getByText("Email is required")).toBeTruthy();

    type("login-organization", "  Creperie-DU-Port ");
    type("login-email", "caisse@creperie-du-port.test");
    type("login-password", "Caisse#2026");
    expect(storage.loadString(StorageKeys.organizationCode)).toBe("  Creperie-DU-Port ");
    press("login-submit");

    await showProfile();
    expect(sent("/auth/login")[0].body).toEqual({
      email: "caisse@creperie-du-port.test",
      password: "Caisse#2026",
      organization: "creperie-du-port",
    });
    expect(storage.loadString(StorageKeys.authToken)).toBe("a1");
  });

  it("signs in by PIN, leaving an empty code out, and refuses a blank PIN before any request", async () => {
    overrides["POST /auth/pin-login"] = { json: signedIn };
    renderApp();
    await signInReady();
    fireEvent.click(screen.getByText("PIN login"));
    type("login-pin", "   ");
    press("login-submit");
    expect(getCurrent()).toMatchObject({ title: "Caisse", message: "PIN code is required" });
    expect(sent("/auth/pin-login")).toHaveLength(0);
    act(() => dismissAlert());

    type("login-pin", " 1234 ");
    press("login-submit");
    await showProfile();
    expect(sent("/auth/pin-login")[0].body).toEqual({ pinCode: "1234" });
  });

  it("shows a refused sign-in and keeps the typed e-mail", async () => {
    overrides["POST /auth/login"] = { status: 401, json: { error: "E-mail ou mot de passe incorrect" } };
    renderApp();
    await signInReady();
    type("login-email", "caisse@creperie-du-port.test");
    type("login-password", "faux");
    press("login-submit");
    await waitFor(() => expect(getCurrent()?.message).toBe("E-mail ou mot de passe incorrect"));
    expect(field("login-email").value).toBe("caisse@creperie-du-port.test");
    expect(field("login-password").value).toBe("faux");
    expect(storage.loadString(StorageKeys.authToken)).toBeNull();
  });

  it("a sign-in that got no answer in time is told in sign-in words, opens no session, and signs in once pressed again", async () => {
    overrides["POST /auth/login"] = { json: signedIn };
    // The first sign-in's answer does not come within the client's time-out.
    const post = vi
      .spyOn(api, "post")
      .mockResolvedValueOnce({ ok: false, problem: "TIMEOUT_ERROR", config: { method: "post" } } as never);
    renderApp();
    await signInReady();
    type("login-email", "caisse@creperie-du-port.test");
    type("login-password", "Caisse#2026");
    press("login-submit");
    await waitFor(() => expect(getCurrent()?.message).toBe(SIGN_IN_TIMEOUT_TEXT));
    expect(getCurrent()?.message).not.toMatch(/enregistrée|TIMEOUT/u);
    expect(storage.loadString(StorageKeys.authToken)).toBeNull();
    expect(field("login-password").value).toBe("Caisse#2026");
    act(() => dismissAlert());

    press("login-submit");
    await showProfile();
    expect(post).toHaveBeenCalledTimes(2);
    expect(sent("/auth/login")).toHaveLength(1);
  });

  it("a sign-in held back stays busy through a visit to the registration, and a press then sends nothing", async () => {
    overrides["GET /public/bootstrap-status"] = { json: { result: { bootstrapEnabled: true } } };
    const { post, lose: answer } = firstPostLost();
    renderApp();
    await signInReady();
    type("login-email", "caisse@creperie-du-port.test");
    type("login-password", "Caisse#2026");
    press("login-submit");
    const submit = () => screen.getByRole("button", { name: "Open session" });
    expect(submit().getAttribute("aria-busy")).toBe("true");

    await openRegistration();
    await armed("register-back");
    press("register-back");
    await screen.findByText(/— connexion$/);
    expect(submit().getAttribute("aria-busy")).toBe("true");
    type("login-email", "caisse@creperie-du-port.test");
    type("login-password", "Caisse#2026");
    press("login-submit");
    const logins = post.mock.calls.filter(([path]) => path === "/auth/login");
    answer();
    expect(logins).toHaveLength(1);
    await waitFor(() => expect(submit().getAttribute("aria-busy")).toBe("false"));
    expect(storage.loadString(StorageKeys.authToken)).toBeNull();
  });

  it("presses Open session on Enter in the last field, in both modes", async () => {
    overrides["POST /auth/pin-login"] = { status: 401, json: { error: "PIN incorrect" } };
    overrides["POST /auth/login"] = { json: signedIn };
    renderApp();
    await signInReady();
    fireEvent.click(screen.getByText("PIN login"));
    type("login-pin", "4321");
    fireEvent.keyDown(field("login-pin"), { key: "Enter" });
    await waitFor(() => expect(getCurrent()?.message).toBe("PIN incorrect"));
    act(() => dismissAlert());

    fireEvent.click(screen.getByText("Email login"));
    type("login-email", "caisse@creperie-du-port.test");
    type("login-password", "Caisse#2026");
    fireEvent.keyDown(field("login-password"), { key: "Enter" });
    await showProfile();
    expect(sent("/auth/pin-login")).toHaveLength(1);
    expect(sent("/auth/login")).toHaveLength(1);
  });

  it("offers registration only while the back-end allows it", async () => {
    overrides["GET /public/bootstrap-status"] = { json: { result: { bootstrapEnabled: true } } };
    renderApp();
    await screen.findByText("Bootstrap admin");
    await armed("bootstrap-admin");
    fireEvent.click(screen.getByText("Bootstrap admin"));
    await screen.findByText("Bootstrap the first admin");
  });

  it("takes no press before the bootstrap status is known, nor just after the screen appears", async () => {
    const status = heldAnswer({ json: { result: { bootstrapEnabled: true } } });
    overrides["GET /public/bootstrap-status"] = status.answer;
    overrides["POST /auth/login"] = { json: signedIn };
    renderApp();
    await screen.findByText(/— connexion$/);
    type("login-email", "caisse@creperie-du-port.test");
    type("login-password", "Caisse#2026");
    await new Promise((resolve) => setTimeout(resolve, ARRIVAL_GUARD_MS + 100));
    // The screen has been shown for longer than its arrival guard, but the status is not known yet.
    for (const id of ["login-submit", "bootstrap-admin"]) {
      expect(screen.getByTestId(id).getAttribute("aria-disabled")).toBe("true");
      press(id);
    }
    fireEvent.click(screen.getByText("PIN login"));
    expect(screen.queryByTestId("login-pin")).toBeNull();
    expect(screen.queryByText("Bootstrap the first admin")).toBeNull();
    expect(sent("/auth/login")).toHaveLength(0);

    status.release();
    await armed("bootstrap-admin");
    press("bootstrap-admin");
    await screen.findByText("Bootstrap the first admin");
    // The registration screen, just shown, takes no press either: "Back to login" waits a moment.
    press("register-back");
    expect(screen.getByText("Bootstrap the first admin")).toBeTruthy();
    await armed("register-back");
    press("register-back");
    await screen.findByText(/— connexion$/);
  });
});

describe("registration screen", () => {
  it("leads back to sign-in when a first admin already exists", async () => {
    overrides["GET /public/bootstrap-status"] = { json: { result: { bootstrapEnabled: true } } };
    overrides["POST /auth/register"] = {
      status: 403,
      json: {
        error: "Bootstrap Admin is no longer AVAILABLE — un administrateur existe déjà pour cet espace.",
      },
    };
    renderApp();
    await screen.findByText("Bootstrap admin");
    await openRegistration();
    for (const id of ["register-password", "register-confirm-password"]) {
      const example = field(id).placeholder;
      expect(example).toHaveLength(12);
      for (const kind of [/[A-Z]/, /[a-z]/, /\d/, /[^A-Za-z0-9]/]) expect(example).toMatch(kind);
    }
    typeRegistration(" Hery ", "Admin#2026y");
    press("register-submit");
    expect(getCurrent()?.message).toBe("Passwords do not match.");
    act(() => dismissAlert());

    type("register-confirm-password", "Admin#2026x");
    press("register-submit");
    await waitFor(() =>
      expect(getCurrent()?.message).toBe(
        "An admin already exists. Please go back and sign in, or ask your admin to create your staff account.",
      ),
    );
    expect(sent("/auth/register")[0].body).toEqual({
      fullName: "Hery",
      email: "hery@test.mg",
      password: "Admin#2026x",
    });
    await screen.findByText(/— connexion$/);
  });

  it("a registration held back stays busy through a close and a reopen; its lost answer is told as maybe made", async () => {
    overrides["GET /public/bootstrap-status"] = { json: { result: { bootstrapEnabled: true } } };
    const { post, lose } = firstPostLost();
    renderApp();
    await openRegistration();
    typeRegistration();
    press("register-submit");
    const submit = () => screen.getByRole("button", { name: "Create admin" });
    expect(submit().getAttribute("aria-busy")).toBe("true");

    // Back to sign-in and opened again while it runs: busy, and a press sends nothing.
    await armed("register-back");
    press("register-back");
    await screen.findByText(/— connexion$/);
    await armed("bootstrap-admin");
    press("bootstrap-admin");
    await screen.findByText("Bootstrap the first admin");
    expect(submit().getAttribute("aria-busy")).toBe("true");
    typeRegistration();
    await armed("register-back");
    press("register-submit");
    expect(post).toHaveBeenCalledTimes(1);

    // Its answer lost once the opening that sent it has gone: told as maybe made, not refused.
    lose();
    await waitFor(() =>
      expect(getCurrent()?.message).toBe(
        "Création du compte administrateur : La connexion a été perdue : l'action a peut-être été enregistrée. Vous pouvez appuyer de nouveau sans risque.",
      ),
    );
    act(() => dismissAlert());
    await waitFor(() => expect(submit().getAttribute("aria-busy")).toBe("false"));

    // Pressed again on this later opening, the account is read back first: none, so it is sent.
    overrides["POST /auth/login"] = { status: 401, json: { error: "E-mail ou mot de passe incorrect" } };
    overrides["POST /auth/register"] = { json: signedIn };
    press("register-submit");
    await waitFor(() => expect(sent("/auth/register")).toHaveLength(1));
    expect(sent("/auth/login")).toHaveLength(1);
    await waitFor(() => expect(storage.loadString(StorageKeys.authToken)).toBe("a1"));
  });

  it.each([
    ["made by the lost press: told and signed in, nothing sent again", true],
    ["never made: the registration is sent again", false],
  ])("a registration whose answer was lost, pressed again, is read back first: %s", async (_case, made) => {
    const admin = { ...signedIn, user: { ...staff, id: "usr_1", role: "ADMIN", email: "hery@test.mg" } };
    overrides["GET /public/bootstrap-status"] = { json: { result: { bootstrapEnabled: true } } };
    overrides["POST /auth/login"] = made
      ? { json: admin }
      : { status: 401, json: { error: "E-mail ou mot de passe incorrect" } };
    overrides["POST /auth/register"] = { json: admin };
    // The first registration's answer does not come within the client's time-out.
    vi.spyOn(api, "post").mockResolvedValueOnce({ ok: false, problem: "TIMEOUT_ERROR" } as never);
    renderApp();
    await openRegistration();
    typeRegistration();
    press("register-submit");
    await waitFor(() =>
      expect(getCurrent()).toMatchObject({
        title: "Connexion perdue",
        message: `Création du compte administrateur : ${LOST_KEYED_TEXT}`,
      }),
    );
    act(() => dismissAlert());

    press("register-submit");
    await waitFor(() => expect(sent("/auth/login")).toHaveLength(1));
    expect(sent("/auth/login")[0].body).toEqual({ email: "hery@test.mg", password: "Admin#2026x" });
    if (made) {
      await waitFor(() =>
        expect(getCurrent()?.message).toBe("Le compte administrateur hery@test.mg est créé."),
      );
      expect(sent("/auth/register")).toHaveLength(0);
    } else {
      await waitFor(() => expect(sent("/auth/register")).toHaveLength(1));
    }
    await waitFor(() => expect(storage.loadString(StorageKeys.authToken)).toBe("a1"));
  });
});

describe("profile screen", () => {
  async function openProfile() {
    overrides["POST /auth/login"] = { json: signedIn };
    renderApp();
    await signInReady();
    type("login-email", "caisse@creperie-du-port.test");
    type("login-password", "Caisse#2026");
    press("login-submit");
    await showProfile();
  }

  it("a double click on Logout lands nowhere on the sign-in screen", async () => {
    overrides["GET /public/bootstrap-status"] = {
      json: { result: { bootstrapEnabled: false } },
      delayMs: 100,
    };
    overrides["POST /auth/logout"] = { json: {} };
    await openProfile();
    press("profile-logout");
    // The second click lands where "Bootstrap admin" is drawn while the status is asked.
    await screen.findByTestId("bootstrap-admin");
    press("bootstrap-admin");
    await screen.findByText("Bootstrap admin unavailable");
    expect(screen.queryByText("Bootstrap the first admin")).toBeNull();
  });

  it("Refresh profile and Refresh private dashboard show busy and send once while they run", async () => {
    await openProfile();
    await armed("profile-refresh");
    overrides["GET /auth/profile"] = { json: { result: { user: staff } }, delayMs: 300 };
    overrides["GET /menu"] = { json: { result: [] }, delayMs: 300 };
    const profiles = sent("/auth/profile").length;
    const menus = sent("/menu").length;
    press("profile-refresh");
    press("profile-refresh");
    press("profile-refresh-dashboard");
    press("profile-refresh-dashboard");
    for (const id of ["profile-refresh", "profile-refresh-dashboard"]) {
      expect(screen.getByTestId(id).textContent).toBe("...");
      expect(screen.getByTestId(id).getAttribute("aria-disabled")).toBe("true");
    }
    await armed("profile-refresh");
    await armed("profile-refresh-dashboard");
    expect(screen.getByTestId("profile-refresh-dashboard").textContent).toBe("Refresh private dashboard");
    expect(sent("/auth/profile").length - profiles).toBe(1);
    expect(sent("/menu").length - menus).toBe(1);
  });

  it("shows that a PIN is set without its digits and sends only what changes", async () => {
    overrides["PATCH /auth/credentials"] = { json: { user: staff } };
    await openProfile();
    await screen.findByText("PIN: Set");

    type("profile-current-password", "Caisse#2026");
    type("profile-new-pin", " 5678 ");
    press("profile-save");

    await waitFor(() => expect(getCurrent()?.title).toBe("Enregistré"));
    expect(sent("/auth/credentials")[0].body).toEqual({ currentPassword: "Caisse#2026", newPinCode: "5678" });
    expect(field("profile-new-pin").value).toBe("");
  });

  it("a save held back is busy under its name through a close and a reopen, and its answer empties nothing typed since", async () => {
    let save = heldAnswer({ json: { user: staff } });
    overrides["PATCH /auth/credentials"] = () => save.answer();
    await openProfile();
    const saveButton = () => screen.getByRole("button", { name: "Enregistrer" });
    type("profile-current-password", "Caisse#2026");
    type("profile-new-pin", "5678");
    press("profile-save");
    await waitFor(() => expect(sent("/auth/credentials")).toHaveLength(1));
    expect(saveButton().getAttribute("aria-busy")).toBe("true");
    // A PIN typed while the save runs stays; the fields left as they were sent are emptied.
    type("profile-new-pin", "9999");
    save.release();
    await waitFor(() => expect(getCurrent()?.title).toBe("Enregistré"));
    act(() => dismissAlert());
    expect(field("profile-new-pin").value).toBe("9999");
    expect(field("profile-current-password").value).toBe("");

    // Closed and opened again while a save runs: still busy, and a press sends nothing.
    save = heldAnswer({ json: { user: staff } });
    type("profile-current-password", "Caisse#2026");
    press("profile-save");
    await waitFor(() => expect(sent("/auth/credentials")).toHaveLength(2));
    fireEvent.click(screen.getByRole("button", { name: "Fermer" }));
    await waitFor(() => expect(screen.queryByText("Profile and session")).toBeNull());
    fireEvent.click(screen.getByTestId("more-tile-profile"));
    await screen.findByText("Profile and session");
    expect(saveButton().getAttribute("aria-busy")).toBe("true");
    type("profile-current-password", "Caisse#2026");
    type("profile-new-pin", "1111");
    press("profile-save");
    save.release();
    await waitFor(() => expect(saveButton().getAttribute("aria-busy")).toBe("false"));
    expect(sent("/auth/credentials")).toHaveLength(2);
  });

  it("returns to sign-in with the alert when the session can no longer be renewed", async () => {
    await openProfile();
    // The profile read at the opening has answered: only the press below meets the 401.
    const refresh = await screen.findByText("Refresh profile");
    overrides["GET /auth/profile"] = { status: 401, json: { error: "Session expirée — reconnectez-vous" } };
    overrides["POST /auth/refresh"] = { status: 401, json: { error: "Session expirée — reconnectez-vous" } };
    overrides["POST /auth/logout"] = { json: {} };
    fireEvent.click(refresh);

    await screen.findByText("Crêperie du Port — connexion");
    expect(getCurrent()).toMatchObject({
      title: "Session expired",
      message: "Please sign in again to continue.",
    });
    expect(storage.loadString(StorageKeys.authToken)).toBeNull();
  });
});
