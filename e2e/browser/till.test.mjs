// The till in a browser against the local back-end: store choice, shift opening and closing, and the
// bottom tabs by role and by the store's tables.
import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import { DEMO, startBackend } from "../support/backend.mjs";
import { openInterface } from "../support/browser.mjs";
import { apiRequest, apiLogin as login, submitSignIn } from "../support/session.mjs";

const TIMEOUT = 20_000;
const amount = (value) => `${new Intl.NumberFormat("fr-FR").format(value)} Ar`;
const ALL_TABS = ["MenuTab", "OrdersTab", "POSTab", "TablesTab", "StockTab", "MoreTab"];

let backend;
let missingRoutes = "";
let ui;

const apiLogin = (account) => login(backend.apiUrl, account);

const api = (token, method, path, body) => apiRequest(backend.apiUrl, token, method, path, body);

/** The routes this suite needs, asked once: a back-end without them skips the suite with the reason. */
async function findMissingRoutes() {
  const token = await apiLogin(DEMO.staff);
  const missing = [];
  for (const path of [
    "/stores/me",
    "/shifts?status=OPEN",
    "/tables?storeId=none",
    "/shifts/active?deviceId=none",
  ]) {
    const answer = await api(token, "GET", path);
    if (answer.body?.error === "Route inconnue") missing.push(path.split("?")[0]);
  }
  return missing.length ? `the local back-end does not serve ${missing.join(", ")} yet` : "";
}

/** A visited tab stays mounted while hidden: only what is on screen counts. */
const shown = (page, text, options = { exact: true }) =>
  page.getByText(text, options).filter({ visible: true });

const signIn = (page, account) => submitSignIn(page, ui.url, account);

async function pickStore(page, name) {
  await page.getByText("Choisir un magasin").waitFor({ timeout: TIMEOUT });
  await page.getByText(name, { exact: true }).click();
  await page.getByTestId("tab-MoreTab").waitFor({ timeout: TIMEOUT });
}

async function shownTabs(page) {
  const shown = [];
  for (const name of ALL_TABS) {
    if ((await page.getByTestId(`tab-${name}`).count()) > 0) shown.push(name);
  }
  return shown;
}

async function waitForTabs(page, expected) {
  const deadline = Date.now() + TIMEOUT;
  let shown = [];
  while (Date.now() < deadline) {
    shown = await shownTabs(page);
    if (JSON.stringify(shown) === JSON.stringify(expected)) return;
    await page.waitForTimeout(100);
  }
  assert.deepEqual(shown, expected);
}

async function alertPress(page, title, message, button) {
  await page.getByText(title, { exact: true }).waitFor({ timeout: TIMEOUT });
  if (message) await page.getByText(message, { exact: true }).waitFor({ timeout: TIMEOUT });
  await page.getByText(button, { exact: true }).click();
  await page.getByText(title, { exact: true }).waitFor({ state: "detached", timeout: TIMEOUT });
}

async function waitForCount(locator, expected) {
  const deadline = Date.now() + TIMEOUT;
  while ((await locator.count()) !== expected && Date.now() < deadline)
    await new Promise((ok) => setTimeout(ok, 100));
  assert.equal(await locator.count(), expected);
}

async function openShift(page, float, subtitle) {
  await page.getByTestId("tab-POSTab").click();
  await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });
  if (subtitle) await shown(page, subtitle).waitFor();
  await page.getByLabel("Fond de caisse initial (Ar)").filter({ visible: true }).fill(float);
  await shown(page, "Ouvrir la caisse").click();
  await shown(page, "Fermer").waitFor({ timeout: TIMEOUT });
}

async function countAndClose(page, counted) {
  await shown(page, "Fermer").click();
  await page.getByText("Fermeture de caisse").waitFor({ timeout: TIMEOUT });
  await page.getByText("Résumé du service").waitFor({ timeout: TIMEOUT });
  await page.getByLabel("Espèces comptées (Ar)").fill(counted);
}

async function confirmClose(page, counted) {
  await page.getByText("Fermer la caisse", { exact: true }).click();
  await alertPress(page, "Fermer la caisse ?", `Montant compté : ${amount(counted)}`, "Confirmer");
}

describe("till: stores, shifts and tabs", () => {
  before(async () => {
    backend = await startBackend();
    missingRoutes = await findMissingRoutes();
  });

  after(async () => {
    await ui?.close();
    await backend?.stop();
  });

  beforeEach(async () => {
    await ui?.close();
    ui = undefined;
    if (missingRoutes) return;
    await backend.reset("demo");
    ui = await openInterface();
  });

  it("a staff member picks a store, opens a shift with a float and closes it with counted cash", async (t) => {
    if (missingRoutes) return t.skip(missingRoutes);
    const { page } = ui;
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error));
    await signIn(page, DEMO.staff);

    await page.getByText("Choisir un magasin").waitFor({ timeout: TIMEOUT });
    await page.getByText("Inactif", { exact: true }).waitFor();
    await pickStore(page, "Analakely");
    await waitForTabs(page, ["OrdersTab", "POSTab", "TablesTab", "StockTab", "MoreTab"]);

    await openShift(page, "50000", "Nouvel appareil — sera enregistré automatiquement");
    const device = JSON.parse(await page.evaluate(() => localStorage.getItem("pos:device")));
    assert.equal(device.name, "Caisse iOS");
    const token = await apiLogin(DEMO.staff);
    const active = await api(token, "GET", `/shifts/active?deviceId=${encodeURIComponent(device.id)}`);
    assert.equal(active.body.data.status, "OPEN");
    assert.equal(active.body.data.openingCash, 50000);

    // A restart keeps the store and the open shift: straight to the tabs and the till.
    await page.reload();
    await page.getByTestId("tab-POSTab").click();
    await shown(page, "Fermer").waitFor({ timeout: TIMEOUT });
    assert.equal(await page.getByText("Choisir un magasin").count(), 0);

    await countAndClose(page, "49500");
    assert.equal(await page.getByText("Espèces attendues").count(), 0);
    assert.equal(await page.getByText("Fond initial").count(), 0);
    await page.getByText("Aucun mouvement enregistré").waitFor();
    await confirmClose(page, 49500);
    await alertPress(page, "Caisse fermée", "La caisse a été fermée avec succès.", "OK");

    await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });
    await shown(page, "Appareil : Caisse iOS").waitFor();
    // Without an open shift a staff member meets the opening in the Tables tab too.
    await page.getByTestId("tab-TablesTab").click();
    await waitForCount(page.getByText("Ouverture de caisse", { exact: true }), 2);
    const closed = await api(token, "GET", "/shifts?status=CLOSED");
    const mine = closed.body.data.find((shift) => shift.id === active.body.data.id);
    assert.equal(mine.closingCash, 49500);
    assert.equal(mine.cashVariance, -500);
    assert.equal(await page.evaluate(() => localStorage.getItem("pos:activeShift")), "");
    assert.deepEqual(pageErrors, []);
  });

  it("an administrator sees the Menu tab first and the cash difference of the close", async (t) => {
    if (missingRoutes) return t.skip(missingRoutes);
    const { page } = ui;
    await signIn(page, DEMO.admin);
    await pickStore(page, "Analakely");
    await waitForTabs(page, ALL_TABS);
    await page.getByText("Menu", { exact: true }).first().waitFor();

    await openShift(page, "10000");
    await countAndClose(page, "9500");
    await page.getByText("Fond initial").waitFor();
    await page.getByText("Espèces attendues").waitFor();
    await page.getByText(`Écart : ${amount(-500)}`).waitFor({ timeout: TIMEOUT });
    await page.getByLabel("Espèces comptées (Ar)").fill("10000");
    await page.getByText(`Écart : +${amount(0)}`).waitFor({ timeout: TIMEOUT });
    await page.getByLabel("Espèces comptées (Ar)").fill("9500");
    await confirmClose(page, 9500);
    await alertPress(page, "Caisse fermée", `Écart de caisse : ${amount(-500)}`, "OK");
    await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });

    await page.getByTestId("tab-MoreTab").click();
    for (const tile of [
      "Dashboard",
      "Périodes de travail",
      "Fidélité",
      "Notifications",
      "Profil",
      "Paramètres",
    ]) {
      await page.getByText(tile, { exact: true }).waitFor({ timeout: TIMEOUT });
    }
  });

  it("two tills on one store: a web order paid in cash at till B counts in B's drawer", async (t) => {
    if (missingRoutes) return t.skip(missingRoutes);
    const tillB = await openInterface();
    try {
      const a = ui.page;
      const b = tillB.page;
      const pageErrors = [];
      for (const page of [a, b]) page.on("pageerror", (error) => pageErrors.push(error));
      await signIn(a, DEMO.staff);
      await pickStore(a, "Analakely");
      await openShift(a, "5000");
      await submitSignIn(b, tillB.url, DEMO.admin);
      await pickStore(b, "Analakely");
      await openShift(b, "20000");

      const token = await apiLogin(DEMO.admin);
      const stores = await api(token, "GET", "/stores/me");
      const store = stores.body.data.find((s) => s.name === "Analakely");
      const { order } = await backend.control("POST", "/__test/orders", {
        organization: DEMO.organization,
        type: "DELIVERY",
        paymentStatus: "UNPAID",
        storeId: store.id,
        customerName: "Noro Web",
        items: [{ name: "Complète", price: 8000, quantity: 1 }],
      });

      await b.getByTestId("tab-OrdersTab").click();
      const card = b.getByTestId(`order-card-${order.reference}`);
      await card.waitFor({ timeout: TIMEOUT });
      await card.click();
      const sheet = b.getByTestId("order-detail");
      await sheet.getByText("◯ Non payée — appuyer pour encaisser", { exact: true }).click();
      await b.getByRole("button", { name: "Espèces", exact: true }).click();
      await sheet.getByText("✓ Payée — appuyer pour annuler", { exact: true }).waitFor({ timeout: TIMEOUT });
      await sheet.getByLabel("Fermer la fenêtre").click();
      await sheet.waitFor({ state: "detached", timeout: TIMEOUT });

      // The drawer of B holds its float and the web order's cash: counted so, it closes exactly right.
      await b.getByTestId("tab-POSTab").click();
      await countAndClose(b, "28000");
      await b.getByText(`Écart : +${amount(0)}`).waitFor({ timeout: TIMEOUT });
      await confirmClose(b, 28000);
      await alertPress(b, "Caisse fermée", `Écart de caisse : ${amount(0)} ✓`, "OK");

      const shiftOfA = JSON.parse(await a.evaluate(() => localStorage.getItem("pos:activeShift")));
      const statsOfA = await api(token, "GET", `/shifts/${encodeURIComponent(shiftOfA.id)}/stats`);
      assert.equal(statsOfA.body.data.revenue, 0, "the cash taken at B is not A's");
      assert.deepEqual(pageErrors, []);
    } finally {
      await tillB.close();
    }
  });

  it("a store without tables hides the Tables tab", async (t) => {
    if (missingRoutes) return t.skip(missingRoutes);
    const adminToken = await apiLogin(DEMO.admin);
    const created = await api(adminToken, "POST", "/stores", { name: "Sans billard", address: "Isoraka" });
    assert.equal(created.status, 200);
    const { page } = ui;
    await signIn(page, DEMO.admin);
    const probe = page.waitForResponse((answer) => answer.url().includes("/api/tables?"), {
      timeout: TIMEOUT,
    });
    await pickStore(page, "Sans billard");
    assert.equal((await probe).status(), 200);
    await waitForTabs(page, ["MenuTab", "OrdersTab", "POSTab", "StockTab", "MoreTab"]);
  });
});
