// A sale at the counter in a browser against the local back-end: two items (one with options) paid
// in cash with change, the order as the back-end stored it, and a cash movement in the closing summary.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { apiOk, apiLogin as login, openShift, signInToTab } from "../support/session.mjs";
import { browserSuite } from "../support/suite.mjs";

const suite = browserSuite();
const TIMEOUT = 20_000;
const money = (value) => `${new Intl.NumberFormat("fr-MG").format(value)} Ar`;

const apiLogin = (account) => login(suite.backend.apiUrl, account);

const apiGet = (token, path) => apiOk(suite.backend.apiUrl, token, "GET", path);

/** A visited tab stays mounted while hidden: only what is on screen counts. */
const shown = (page, text, options = { exact: true }) =>
  page.getByText(text, options).filter({ visible: true });

describe("till: a sale at the counter", () => {
  it("sells two items paid in cash with change, and a cash movement reaches the closing summary", async () => {
    const { page } = suite.ui;
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error));

    await signInToTab(page, suite.ui.url, DEMO.staff, { tab: "POSTab" });
    await openShift(page, "50000");

    // The demo menu: hidden and sold-out categories have no chip.
    await page.getByPlaceholder("Rechercher un article…").waitFor({ timeout: TIMEOUT });
    await page.getByRole("button", { name: /^Coca 33 cl \d/ }).waitFor({ timeout: TIMEOUT });
    assert.equal(await page.getByText("Menu de Noël", { exact: true }).count(), 0);
    assert.equal(await page.getByText("Glaces", { exact: true }).count(), 0);

    // A double click on a tile adds it twice and selects none of its text.
    await page.getByRole("button", { name: /^Coca 33 cl \d/ }).dblclick();
    await page.getByTestId("cart-bar").getByText("2× Coca 33 cl").waitFor({ timeout: TIMEOUT });
    assert.equal(await page.evaluate(() => String(window.getSelection())), "");
    await page.getByRole("button", { name: "Vider", exact: true }).click();
    await page.getByTestId("cart-bar").waitFor({ state: "detached", timeout: TIMEOUT });

    await page.getByRole("button", { name: /^Coca 33 cl \d/ }).click();
    await page.getByRole("button", { name: /^Complète \d/ }).click();
    const picker = page.getByTestId("modifier-picker");
    await picker.waitFor({ timeout: TIMEOUT });
    await picker.getByText("Sarrasin", { exact: true }).click();
    await page.getByTestId("picker-add").click();
    await picker.waitFor({ state: "detached", timeout: TIMEOUT });
    const cart = page.getByTestId("cart-bar");
    await cart.getByText("1× Complète").waitFor();
    await cart.getByText("Sarrasin", { exact: true }).waitFor();

    await page.getByTestId("cart-checkout").click();
    const sheet = page.getByTestId("checkout");
    await sheet.waitFor({ timeout: TIMEOUT });
    await sheet.getByLabel("Reçu").fill("20 000");
    await sheet.getByText(`Rendu : ${money(4500)}`).waitFor({ timeout: TIMEOUT });
    await sheet.getByText(`Valider — ${money(15500)}`).click();

    const reference = page.getByTestId("sale-reference");
    await reference.waitFor({ timeout: TIMEOUT });
    await page.getByText("Vente enregistrée", { exact: true }).waitFor();
    const saleReference = (await reference.textContent()).trim();
    assert.equal(await page.getByTestId("cart-bar").count(), 0);

    const token = await apiLogin(DEMO.staff);
    const device = JSON.parse(await page.evaluate(() => localStorage.getItem("pos:device")));
    const shift = await apiGet(token, `/shifts/active?deviceId=${encodeURIComponent(device.id)}`);
    const orders = await apiGet(token, `/orders?deviceId=${encodeURIComponent(device.id)}`);
    const stored = orders.filter((order) => order.reference === saleReference);
    assert.equal(stored.length, 1, "exactly one order for the sale");
    const [order] = stored;
    assert.equal(order.type, "ON_SITE");
    assert.equal(order.paymentMethod, "CASH");
    assert.equal(order.paymentStatus, "PAID");
    assert.equal(order.total, 15500);
    assert.equal(order.customerName, "Client");
    assert.equal(order.shiftId, shift.id);
    assert.deepEqual(
      order.items.map((line) => [line.name, line.price, line.quantity, line.options.map((o) => o.name)]),
      [
        ["Coca 33 cl", 3000, 1, []],
        ["Complète", 12500, 1, ["Sarrasin"]],
      ],
    );
    await page.getByText("Nouvelle vente", { exact: true }).click();
    await page.getByTestId("sale-confirm").waitFor({ state: "detached", timeout: TIMEOUT });

    await shown(page, "↓ Entrée").click();
    const movement = page.getByTestId("cash-movement");
    await movement.waitFor({ timeout: TIMEOUT });
    await movement.getByLabel("Montant (Ar)").fill("2 500");
    await movement.getByLabel("Motif").fill("Apport monnaie");
    await movement.getByText("Enregistrer l'entrée", { exact: true }).click();
    await movement.waitFor({ state: "detached", timeout: TIMEOUT });

    await shown(page, "Fermer").click();
    await page.getByText("Fermeture de caisse").waitFor({ timeout: TIMEOUT });
    await page.getByText("Apport monnaie", { exact: true }).waitFor({ timeout: TIMEOUT });
    const movements = await apiGet(token, `/shifts/${encodeURIComponent(shift.id)}/movements`);
    assert.deepEqual(
      movements.map((m) => [m.type, m.amount, m.reason]),
      [["IN", 2500, "Apport monnaie"]],
    );
    // "← Retour" brings the till back.
    await page.getByText("← Retour", { exact: true }).click();
    await page.getByRole("button", { name: /^Coca 33 cl \d/ }).waitFor({ timeout: TIMEOUT });
    assert.deepEqual(pageErrors, []);
  });

  it("an answer lost after the back-end stored the sale makes no second order on the retry", async () => {
    const { page } = suite.ui;
    const token = await apiLogin(DEMO.staff);
    const device = JSON.parse(await page.evaluate(() => localStorage.getItem("pos:device")));
    const before = await apiGet(token, `/orders?deviceId=${encodeURIComponent(device.id)}`);

    // The first creation reaches the back-end, but its answer never reaches the till.
    let lost = 0;
    const keys = [];
    await page.route("**/api/orders", async (route) => {
      if (route.request().method() !== "POST") return route.continue();
      keys.push(route.request().headers()["idempotency-key"]);
      if (lost === 0) {
        lost++;
        await route.fetch();
        return route.abort("connectionreset");
      }
      return route.continue();
    });
    try {
      await page.getByRole("button", { name: /^Fromage \d/ }).click();
      await page.getByTestId("cart-checkout").click();
      const sheet = page.getByTestId("checkout");
      await sheet.getByLabel("Nom client (optionnel)").fill("Rivo");
      await page.getByTestId("checkout-submit").click();
      // A cut connection is no refusal: the sale may be recorded, and "Valider" reads it back first.
      await page.getByText("Vente peut-être enregistrée", { exact: true }).waitFor({ timeout: TIMEOUT });
      assert.equal(await page.getByText("Erreur lors de la création de la commande").count(), 0);
      await page.getByText("OK", { exact: true }).click();
      await page.getByTestId("checkout-submit").click();
      await page.getByTestId("sale-reference").waitFor({ timeout: TIMEOUT });
    } finally {
      await page.unroute("**/api/orders");
    }
    assert.equal(keys.length, 1, "the recorded sale is read back by its key, never sent again");
    assert.ok(keys[0], "the creation carries a key");
    const after = await apiGet(token, `/orders?deviceId=${encodeURIComponent(device.id)}`);
    const added = after.filter((order) => !before.some((known) => known.id === order.id));
    assert.equal(added.length, 1);
    assert.equal(added[0].customerName, "Rivo");
    assert.equal(added[0].reference, (await page.getByTestId("sale-reference").textContent()).trim());
  });
});
