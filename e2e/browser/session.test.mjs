// Sign-in, registration, profile and session restore in Chromium against the real local back-end.
import assert from "node:assert/strict";
import { readdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { DEMO, startBackend } from "../support/backend.mjs";
import { DEFAULT_BUILD_DIR, E2E_API_PORT, openInterface } from "../support/browser.mjs";

const WAIT = { timeout: 20_000 };

/** The e2e build must talk to the test back-end, or nothing below can work. */
async function assertBuildTargetsTestBackend() {
  const apiUrl = `http://127.0.0.1:${E2E_API_PORT}/api`;
  const assets = join(DEFAULT_BUILD_DIR, "assets");
  const scripts = (await readdir(assets)).filter((name) => name.endsWith(".js"));
  for (const name of scripts) {
    if ((await readFile(join(assets, name), "utf8")).includes(apiUrl)) return;
  }
  assert.fail(
    `the build in ${DEFAULT_BUILD_DIR} does not point at ${apiUrl}: build it with VITE_API_URL=${apiUrl}`,
  );
}

describe("session in the browser", () => {
  let backend;
  let ui;

  before(async () => {
    await assertBuildTargetsTestBackend();
    backend = await startBackend();
    ui = await openInterface();
  });

  after(async () => {
    await ui?.close();
    await backend?.stop();
  });

  /** A fresh back-end and an empty local store, on the sign-in screen. */
  async function freshStart(seed = "demo") {
    await backend.reset(seed);
    const { page, url } = ui;
    await page.goto(url);
    await page.evaluate(() => localStorage.clear());
    await page.goto(url);
    await page.getByText(/— connexion$/).waitFor(WAIT);
    return page;
  }

  async function dismissAlert(page) {
    await page.getByText("OK", { exact: true }).click();
    await page.getByText("OK", { exact: true }).waitFor({ state: "detached", ...WAIT });
  }

  async function signInByEmail(page, { email, password }, code = DEMO.organization) {
    await page.getByTestId("login-organization").fill(code);
    await page.getByTestId("login-email").fill(email);
    await page.getByTestId("login-password").fill(password);
    await page.getByTestId("login-submit").click();
  }

  /** Signed in, the profile is a tile of the "Plus" tab, behind the store choice. */
  async function openProfile(page) {
    await page.waitForFunction(
      () =>
        (document.body.textContent ?? "").includes("Choisir un magasin") ||
        document.querySelector("[data-testid='tab-MoreTab']") !== null,
      null,
      WAIT,
    );
    if ((await page.getByText("Choisir un magasin").count()) > 0) {
      await page.getByText("Analakely", { exact: true }).click();
    }
    await page.getByTestId("tab-MoreTab").click();
    await page.getByTestId("more-tile-profile").click();
  }

  async function profileShows(page, text) {
    await openProfile(page);
    await page.getByText("Profile and session").waitFor(WAIT);
    await page.getByTestId("profile-account").getByText(text, { exact: true }).waitFor(WAIT);
  }

  it("signs in by e-mail with the code trimmed and lower-cased, and keeps the session over a reload", async () => {
    const page = await freshStart();
    await signInByEmail(page, DEMO.staff, "  Creperie-DU-Port ");
    await profileShows(page, DEMO.staff.fullName);
    await page.getByText("Role: STAFF").waitFor(WAIT);
    await page.getByText("PIN: Set").waitFor(WAIT);

    const stored = await page.evaluate(() => ({
      code: localStorage.getItem("AuthProvider.organizationCode"),
      user: localStorage.getItem("AuthProvider.currentUser"),
      token: localStorage.getItem("AuthProvider.authToken"),
    }));
    assert.equal(stored.code, "  Creperie-DU-Port ");
    assert.ok(stored.token);
    assert.ok(!stored.user.includes(DEMO.staff.pin), "the stored user holds no PIN digits");

    await page.reload();
    await profileShows(page, DEMO.staff.fullName);
    const renewed = await page.evaluate(() => localStorage.getItem("AuthProvider.authToken"));
    assert.notEqual(renewed, stored.token, "the restore renews the tokens");
  });

  it("signs in by PIN with the organisation code", async () => {
    const page = await freshStart();
    await page.getByTestId("login-organization").fill("CREPERIE-DU-PORT");
    await page.getByText("PIN login").click();
    await page.getByTestId("login-pin").fill(DEMO.admin.pin);
    await page.getByTestId("login-submit").click();
    await profileShows(page, DEMO.admin.fullName);
    await page.getByText("Role: ADMIN").waitFor(WAIT);
  });

  it("shows a refused password and keeps the typed e-mail", async () => {
    const page = await freshStart();
    await signInByEmail(page, { email: DEMO.staff.email, password: "Mauvais#2026" });
    await page.getByText("E-mail ou mot de passe incorrect").waitFor(WAIT);
    await dismissAlert(page);
    assert.equal(await page.getByTestId("login-email").inputValue(), DEMO.staff.email);
    assert.equal(await page.evaluate(() => localStorage.getItem("AuthProvider.authToken")), null);
  });

  it("lets the platform operator sign in without an organisation code", async () => {
    const page = await freshStart();
    await signInByEmail(page, DEMO.operator, "");
    await page.getByTestId("super-admin").waitFor(WAIT);
    await page.getByText(DEMO.operator.email, { exact: true }).waitFor(WAIT);
    assert.equal(await page.getByTestId("tab-MoreTab").count(), 0);
  });

  it("registers the first admin on a bare workspace, then closes registration", async () => {
    const page = await freshStart("bare");
    await page.getByText("Bootstrap admin", { exact: true }).click();
    await page.getByText("Bootstrap the first admin").waitFor(WAIT);
    await page.getByTestId("register-full-name").fill("Nirina Admin");
    await page.getByTestId("register-email").fill("nirina@creperie-du-port.test");
    await page.getByTestId("register-password").fill("Premier#2026");
    await page.getByTestId("register-confirm-password").fill("Premier#2026");
    await page.getByTestId("register-pin").fill("2468");
    await page.getByTestId("register-submit").click();
    await profileShows(page, "Nirina Admin");
    await page.getByText("Role: ADMIN").waitFor(WAIT);

    await page.getByTestId("profile-logout").click();
    await page.getByText("Bootstrap admin unavailable").waitFor(WAIT);
  });

  it("changes the PIN on the profile screen; the new PIN then signs in", async () => {
    const page = await freshStart();
    await signInByEmail(page, DEMO.staff);
    await profileShows(page, DEMO.staff.fullName);

    await page.getByTestId("profile-current-password").fill(DEMO.staff.password);
    await page.getByTestId("profile-new-pin").fill("5678");
    await page.getByTestId("profile-save").click();
    await page.getByText("Vos identifiants ont été mis à jour.").waitFor(WAIT);
    await dismissAlert(page);
    assert.equal(await page.getByTestId("profile-new-pin").inputValue(), "");

    await page.getByTestId("profile-logout").click();
    await page.getByText(/— connexion$/).waitFor(WAIT);
    // Logout empties the typed e-mail but keeps the organisation code.
    assert.equal(await page.getByTestId("login-email").inputValue(), "");
    assert.notEqual(await page.getByTestId("login-organization").inputValue(), "");
    await page.getByText("PIN login").click();
    await page.getByTestId("login-pin").fill("5678");
    await page.getByTestId("login-submit").click();
    await profileShows(page, DEMO.staff.fullName);
  });

  it("A's refresh answered after A's logout and B's PIN sign-in leaves B signed in, with no alert", async () => {
    const page = await freshStart();
    await signInByEmail(page, DEMO.staff);
    await profileShows(page, DEMO.staff.fullName);
    const stored = () =>
      page.evaluate(() => ({
        access: localStorage.getItem("AuthProvider.authToken"),
        refresh: localStorage.getItem("AuthProvider.refreshToken"),
      }));
    const tokensA = await stored();
    // Every session request the page has seen end, with its status (0: no answer): the listener
    // is added after the client's own, so it runs once the client has handled the answer.
    await page.evaluate(() => {
      window.__ended = [];
      const send = XMLHttpRequest.prototype.send;
      XMLHttpRequest.prototype.send = function (...args) {
        const path = String(this.__url ?? "").replace(/^.*\/api/, "");
        if (path === "/auth/refresh" || path === "/auth/logout")
          this.addEventListener("loadend", () => window.__ended.push([path, this.status]));
        return send.apply(this, args);
      };
      const open = XMLHttpRequest.prototype.open;
      XMLHttpRequest.prototype.open = function (method, url, ...rest) {
        this.__url = url;
        return open.call(this, method, url, ...rest);
      };
    });

    // A's refresh reaches the back-end, which renews A's pair; its answer is held back.
    let deliverRefresh;
    let renewedA;
    const refreshAnswered = new Promise((resolve) => (deliverRefresh = resolve));
    const refreshRenewedA = new Promise((resolve) => (renewedA = resolve));
    await page.route("**/api/auth/refresh", async (route) => {
      const answer = await route.fetch();
      renewedA(answer.status());
      await refreshAnswered;
      await route.fulfill({ response: answer });
    });
    // A's logout is held back too: the sign-in shows without waiting for it.
    const logouts = [];
    let deliverLogout;
    const logoutAnswered = new Promise((resolve) => (deliverLogout = resolve));
    await page.route("**/api/auth/logout", async (route) => {
      logouts.push(route.request().postDataJSON());
      await logoutAnswered;
      await route.continue();
    });

    await backend.control("POST", "/__test/tokens/expire", { email: DEMO.staff.email });
    const refreshSent = page.waitForRequest("**/api/auth/refresh");
    await page.getByText("Refresh profile", { exact: true }).click();
    await refreshSent;
    await page.getByTestId("profile-logout").click();
    await page.getByText(/— connexion$/).waitFor(WAIT);
    assert.deepEqual(await page.evaluate(() => window.__ended), [], "the sign-in shows before any answer");
    await page.getByText("PIN login").click();
    await page.getByTestId("login-pin").fill(DEMO.admin.pin);
    await page.getByTestId("login-submit").click();
    await page.getByText("Choisir un magasin").waitFor(WAIT);
    const tokensB = await stored();
    assert.notEqual(tokensB.refresh, tokensA.refresh);

    assert.equal(await refreshRenewedA, 200, "the back-end renewed A's pair before A's logout");
    deliverLogout();
    deliverRefresh();
    await page.waitForFunction(() => window.__ended.some(([path]) => path === "/auth/refresh"), null, WAIT);
    await page.unrouteAll({ behavior: "wait" });
    const ended = await page.evaluate(() => window.__ended);
    // B signs in within the client's 10 s time-out, so the page really receives A's late answer.
    assert.deepEqual(
      ended.filter(([path]) => path === "/auth/refresh"),
      [["/auth/refresh", 200]],
    );

    assert.deepEqual(await stored(), tokensB);
    assert.deepEqual(logouts, [{ refreshToken: tokensA.refresh }]);
    assert.equal(await page.getByRole("alert").count(), 0);
    await page.getByText("Choisir un magasin").waitFor(WAIT);
    const renewed = await fetch(`${backend.apiUrl}/auth/refresh`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ refreshToken: tokensB.refresh }),
    });
    assert.equal(renewed.status, 200, "B's refresh token is still valid");
  });
});
