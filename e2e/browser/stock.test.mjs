// The stock tab in a browser against the local back-end: an article given a recipe, sold and paid at
// the till, lowers its ingredient's level on the stock screen; a restock from the ingredient's sheet
// raises it and the article's cost follows the restock's price; the administration creates an
// ingredient with a threshold, which the shopping list then offers.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { before, describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { openInterface } from "../support/browser.mjs";
import { apiOk, apiLogin as login, signInToTab } from "../support/session.mjs";
import { browserSuite } from "../support/suite.mjs";

const suite = browserSuite();
const TIMEOUT = 20_000;
/** Set to a folder to keep pictures of the stock screen, its sheet and the administration. */
const SHOTS = process.env.E2E_SCREENSHOT_DIR;
/** The interface writes quantities in the fr-MG format, whose grouping and decimal marks vary by blank. */
const plain = (text) => text.replace(/[\u00a0\u202f]/gu, " ").trim();

const apiLogin = (account) => login(suite.backend.apiUrl, account);

const apiCall = (token, method, path, body) => apiOk(suite.backend.apiUrl, token, method, path, body);

const shown = (page, text, options = { exact: true }) =>
  page.getByText(text, options).filter({ visible: true });

async function shot(page, name) {
  if (!SHOTS) return;
  await mkdir(SHOTS, { recursive: true });
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

async function levelText(page, name) {
  return plain(
    await page.getByTestId(`stock-level-${name}`).getByTestId("stock-level-quantity").textContent(),
  );
}

describe("stock: levels follow sales and restocks", () => {
  let token;
  let store;
  let fromage;

  before(async () => {
    token = await apiLogin(DEMO.admin);
    store = (await apiCall(token, "GET", "/stores")).find((s) => s.name === "Analakely");
    const menu = await apiCall(token, "GET", "/menu");
    fromage = menu.flatMap((c) => c.items).find((i) => i.name === "Fromage");
    assert.ok(store && fromage, "the demo store and article");
    // A new ingredient, restocked 1 kg for 2 000 Ar, and the article's recipe of 250 g of it.
    const emmental = await apiCall(token, "POST", "/stock/ingredients", {
      name: "Emmental",
      unitFamily: "MASS",
    });
    await apiCall(token, "POST", "/stock/restock", {
      storeId: store.id,
      ingredientId: emmental.id,
      quantity: 1,
      unit: "kg",
      totalCost: 2000,
    });
    await apiCall(token, "POST", `/stock/menu-items/${encodeURIComponent(fromage.id)}/ingredients`, {
      ingredientId: emmental.id,
      quantity: 250,
      unit: "g",
    });
  });

  const cost = () =>
    apiCall(
      token,
      "GET",
      `/stock/menu-items/${encodeURIComponent(fromage.id)}/cost?storeId=${encodeURIComponent(store.id)}`,
    );

  it("a paid sale lowers the level on the stock screen; a restock raises it and the cost follows", async () => {
    const { page } = suite.ui;
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error));
    assert.equal((await cost()).costPrice, 500);
    assert.equal((await cost()).suggestedPrice, 1667);

    await signInToTab(page, suite.ui.url, DEMO.staff, { tab: "StockTab" });

    // Before the sale: the full kilogram.
    await page.getByTestId("stock-level-Emmental").waitFor({ timeout: TIMEOUT });
    assert.equal(await levelText(page, "Emmental"), "1 kg");
    assert.equal(await shown(page, "Gérer").count(), 0, "no administration for the cashier");

    // The sale, paid in cash at the till.
    await page.getByTestId("tab-POSTab").click();
    await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });
    await page.getByLabel("Fond de caisse initial (Ar)").filter({ visible: true }).fill("50000");
    await shown(page, "Ouvrir la caisse").click();
    await page.getByRole("button", { name: /^Fromage \d/ }).click();
    await page.getByTestId("cart-checkout").click();
    await page.getByTestId("checkout").waitFor({ timeout: TIMEOUT });
    await page.getByTestId("checkout-submit").click();
    await page.getByTestId("sale-reference").waitFor({ timeout: TIMEOUT });
    const reference = (await page.getByTestId("sale-reference").textContent()).trim();
    await page.getByText("Nouvelle vente", { exact: true }).click();
    await page.getByTestId("sale-confirm").waitFor({ state: "detached", timeout: TIMEOUT });

    // Back on the stock tab, its lists are asked again: 250 g went with the sale.
    await page.getByTestId("tab-StockTab").click();
    await page.waitForFunction(
      () => {
        const card = document.querySelector('[data-testid="stock-level-Emmental"]');
        return card?.textContent?.includes("750");
      },
      undefined,
      { timeout: TIMEOUT },
    );
    assert.equal(await levelText(page, "Emmental"), "750 g");
    await shot(page, "stock-levels");

    // The ingredient's sheet shows the sale in its history, then takes a restock of 2 kg for 6 000 Ar.
    await page.getByTestId("stock-level-Emmental").click();
    const sheet = page.getByTestId("stock-sheet");
    await sheet.waitFor({ timeout: TIMEOUT });
    const sale = sheet.getByTestId("stock-movement").filter({ hasText: "Vente" });
    await sale.waitFor({ timeout: TIMEOUT });
    assert.match(await sale.textContent(), new RegExp(`${reference}.*-250`, "u"));
    await sheet.getByTestId("stock-quantity").fill("2");
    await sheet.getByTestId("stock-cost").fill("6 000");
    await shot(page, "stock-sheet");
    await sheet.getByTestId("stock-save").click();
    await sheet.waitFor({ state: "detached", timeout: TIMEOUT });
    await page.waitForFunction(
      () => document.querySelector('[data-testid="stock-level-Emmental"]')?.textContent?.includes("2,75"),
      undefined,
      { timeout: TIMEOUT },
    );
    assert.equal(await levelText(page, "Emmental"), "2,75 kg");

    // The article's cost follows the last priced restock: 3 Ar a gram, 250 g.
    const after = await cost();
    assert.equal(after.costPrice, 750);
    assert.equal(after.suggestedPrice, 2500);
    assert.deepEqual(pageErrors, []);
  });

  it("the administration creates an ingredient with a threshold, which the shopping list offers", async () => {
    await suite.ui.close();
    suite.ui = await openInterface();
    const { page } = suite.ui;
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error));
    await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "StockTab" });
    await page.getByTestId("stock-tab-manage").click();
    const admin = page.getByTestId("stock-admin");
    await admin.getByTestId("ingredient-row-Emmental").waitFor({ timeout: TIMEOUT });

    await admin.getByTestId("ingredient-new").click();
    await admin.getByTestId("ingredient-name").fill("Beurre");
    await admin.getByTestId("ingredient-threshold").fill("1,5");
    await admin.getByRole("radio", { name: "kg", exact: true }).click();
    await shot(page, "stock-admin-editor");
    await admin.getByTestId("ingredient-save").click();
    await admin.getByTestId("ingredient-row-Beurre").waitFor({ timeout: TIMEOUT });
    await admin.getByTestId("ingredient-editor").waitFor({ state: "detached", timeout: TIMEOUT });

    // A composition refused for making a cycle says so.
    const pate = admin.getByTestId("ingredient-row-Pâte à crêpe");
    await pate.getByText("Composition", { exact: true }).click();
    await pate.getByText('Composition de "Pâte à crêpe"').waitFor({ timeout: TIMEOUT });
    await pate.getByText(/1 l = .* de Farine de froment/u).waitFor({ timeout: TIMEOUT });
    await shot(page, "stock-admin");
    const farine = admin.getByTestId("ingredient-row-Farine de froment");
    await farine.getByText("Composition", { exact: true }).click();
    await farine.getByText("+ Pâte à crêpe", { exact: true }).click();
    await farine.getByLabel("Quantité de Pâte à crêpe").fill("10");
    await farine.getByRole("button", { name: "Ajouter", exact: true }).click();
    await page
      .getByText("Composition circulaire : Farine de froment entre déjà dans la composition de Pâte à crêpe")
      .waitFor({ timeout: TIMEOUT });
    await page.getByText("OK", { exact: true }).click();

    // The new ingredient has nothing in stock, so it is to buy again: twice its threshold.
    await page.getByTestId("stock-tab-shopping").click();
    const line = page.getByTestId("stock-shopping-Beurre");
    await line.waitFor({ timeout: TIMEOUT });
    assert.match(plain(await line.textContent()), /Suggéré : 3 kg/u);
    await page.getByTestId("stock-tab-stock").click();
    await page.getByTestId("stock-level-Beurre").getByText("Stock faible").waitFor({ timeout: TIMEOUT });
    assert.deepEqual(pageErrors, []);
  });
});
