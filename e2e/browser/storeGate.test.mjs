// The store gate of a till whose shift was left open in a store the signed-in user may not use:
// it says so, a cashier can only sign out, and an administrator closes that shift with the
// counted cash and then chooses a store. The shift is opened through the API for the till's own
// device and store, as another session of the same machine would have left it.
import assert from "node:assert/strict";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import { DEMO, startBackend } from "../support/backend.mjs";
import { openInterface } from "../support/browser.mjs";
import { apiOk, apiLogin as login, submitSignIn } from "../support/session.mjs";

const TIMEOUT = 20_000;
const ELSEWHERE = "Période de travail ouverte dans un autre magasin";

let backend;
let ui;
let pageErrors;

const api = (method, token, path, body) => apiOk(backend.apiUrl, token, method, path, body);

/**
 * A store the cashier is not given, this machine registered there and a shift open in it, all
 * stored in the page as the till keeps them; `inactive`: the user's store list gives that store as
 * inactive (the back-end has no way to close a store), as it would once the store is closed.
 */
async function shiftLeftInOtherStore({ inactive = false } = {}) {
  const admin = await login(backend.apiUrl, DEMO.admin);
  const store = await api("POST", admin, "/stores", { name: "Tanjombato" });
  const deviceKey = "web-e2e-gate";
  const device = await api("POST", admin, "/devices/register", {
    deviceKey,
    storeId: store.id,
    name: "Caisse iOS",
  });
  const shift = await api("POST", admin, "/shifts", {
    deviceId: device.id,
    storeId: store.id,
    openingCash: 20000,
  });
  if (inactive)
    await ui.page.route("**/api/stores/me", async (route) => {
      const answer = await route.fetch();
      const body = await answer.json();
      body.data = body.data.map((s) => (s.id === store.id ? { ...s, isActive: false } : s));
      await route.fulfill({ response: answer, json: body });
    });
  await ui.context.addInitScript(
    ({ device, shift, deviceKey }) => {
      if (localStorage.getItem("pos:deviceKey")) return;
      localStorage.setItem("pos:deviceKey", deviceKey);
      localStorage.setItem("pos:device", JSON.stringify(device));
      localStorage.setItem("pos:activeShift", JSON.stringify(shift));
    },
    { device, shift, deviceKey },
  );
  return { admin, shift };
}

describe("the store gate of a till held by another store's shift", () => {
  before(async () => {
    backend = await startBackend();
  });

  after(async () => {
    await backend?.stop();
  });

  beforeEach(async () => {
    await backend.reset("demo");
    ui = await openInterface();
    pageErrors = [];
    ui.page.on("pageerror", (error) => pageErrors.push(error));
  });

  afterEach(async () => {
    await ui?.close();
    ui = null;
  });

  it("tells a cashier who lacks that store, and lets them sign out", async () => {
    const { page } = ui;
    const { admin, shift } = await shiftLeftInOtherStore();
    await submitSignIn(page, ui.url, DEMO.staff);
    await page.getByText(ELSEWHERE, { exact: true }).waitFor({ timeout: TIMEOUT });
    await page.getByText(/Un administrateur doit la fermer/).waitFor();
    assert.equal(await page.getByRole("button", { name: "Fermer la caisse" }).count(), 0);
    assert.equal(await page.getByText("Analakely", { exact: true }).count(), 0);
    await page.getByRole("button", { name: "Se déconnecter", exact: true }).click();
    await page.getByTestId("login-organization").waitFor({ timeout: TIMEOUT });
    const still = await api("GET", admin, `/shifts?status=OPEN`);
    assert.deepEqual(
      still.map((s) => s.id),
      [shift.id],
      "the shift is left as it was",
    );
    assert.deepEqual(pageErrors, []);
  });

  it("lets an administrator close it with the counted cash, then choose a store", async () => {
    const { page } = ui;
    const { admin, shift } = await shiftLeftInOtherStore({ inactive: true });
    await submitSignIn(page, ui.url, DEMO.admin);
    await page.getByText(ELSEWHERE, { exact: true }).waitFor({ timeout: TIMEOUT });
    await page.getByRole("button", { name: "Se déconnecter", exact: true }).waitFor();
    await page.getByRole("button", { name: "Fermer la caisse", exact: true }).click();
    await page.getByLabel("Espèces comptées (Ar)").fill("20000");
    await page.getByRole("button", { name: "Fermer la caisse", exact: true }).click();
    const confirm = page.getByRole("alert").filter({ hasText: "Fermer la caisse ?" });
    await confirm.getByRole("button", { name: "Confirmer", exact: true }).click();
    const closed = page.getByRole("alert").filter({ hasText: "Caisse fermée" });
    await closed.getByRole("button", { name: "OK", exact: true }).click();
    await page.getByText("Choisir un magasin", { exact: true }).waitFor({ timeout: TIMEOUT });
    await page.getByText("Analakely", { exact: true }).click();
    await page.getByTestId("tab-MoreTab").waitFor({ timeout: TIMEOUT });
    const closedShift = (await api("GET", admin, "/shifts?status=CLOSED")).find((s) => s.id === shift.id);
    assert.equal(closedShift?.closingCash, 20000);
    assert.deepEqual(pageErrors, []);
  });
});
