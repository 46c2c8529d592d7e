// The menu editor, the stock and the settings on a slow link: every answer reaches the page late by
// a seeded random wait (E2E_SLOW_SEED replays a run), and the back-end's test control holds chosen
// answers past the client's 10 s time-out, then delivers them, or fails a chosen request. Sheets are
// closed and reopened and forms folded while the writes run. Each intent has one effect (read back
// from the back-end), the sheet shows what is being saved, what was typed is kept, every failure is
// shown, no transport code is shown and nothing is thrown.
import assert from "node:assert/strict";
import { afterEach, describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { openMoreTile, signInToTab } from "../support/session.mjs";
import { dismissAlerts, holdPastTimeout, slowSeed } from "../support/slowLink.mjs";
import { slowLinkSuite } from "../support/slowSuite.mjs";

const TIMEOUT = 20_000;
const SEED = slowSeed();
const SHOTS = process.env.E2E_SCREENSHOTS;
const LOST = "La connexion a été perdue";

/** Waits for an alert whose text contains `part`, gives its text and closes it. */
async function acknowledge(page, part) {
  // A sheet is a modal too: the alert is the one whose own button is "OK", drawn last.
  const box = page
    .locator('[aria-modal="true"]')
    .filter({ hasText: part })
    .filter({ has: page.getByText("OK", { exact: true }) })
    .filter({ visible: true })
    .last();
  await box.waitFor({ timeout: TIMEOUT });
  const text = await box.innerText();
  await box.getByText("OK", { exact: true }).last().click();
  return text;
}

/** A forced press (the button may be busy) once the sheet drawing it has slid into view. */
async function pressWhenShown(button) {
  for (let i = 0; ; i++) {
    try {
      await button.scrollIntoViewIfNeeded({ timeout: TIMEOUT });
      await button.click({ force: true, timeout: 2000 });
      return;
    } catch (error) {
      if (i >= 10) throw error;
      await new Promise((settle) => setTimeout(settle, 200));
    }
  }
}

const isBusy = async (locator) => (await locator.getAttribute("aria-busy")) === "true";

describe(`catalogue, stock and settings on a slow link (seed ${SEED})`, () => {
  const suite = slowLinkSuite({ seed: SEED, minMs: 200, maxMs: 1500, clearFaults: true });
  const { api, slow, finish } = suite;
  const failRequest = (method, pattern, times = 1) =>
    suite.backend.control("POST", "/__test/faults", {
      method,
      pattern,
      stage: "before",
      status: 503,
      error: "Service indisponible",
      times,
    });

  afterEach(async (t) => {
    if (SHOTS && suite.ui?.page)
      await suite.ui.page
        .screenshot({ path: `${SHOTS}/catalogue-${t.name.slice(0, 30).replace(/\W+/g, "-")}.png` })
        .catch(() => {});
  });

  it("menu: the article sheet reopened during a save held past the time-out shows the price being saved and saves it once", async () => {
    const { page } = suite.ui;
    const sucre = () =>
      api(DEMO.admin, "GET", "/menu").then((menu) =>
        menu.flatMap((c) => c.items ?? []).find((i) => i.name === "Sucre"),
      );
    const before = await sucre();
    await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "MenuTab" });
    await page.getByTestId("item-card-Sucre").waitFor({ timeout: TIMEOUT });
    await slow(page);
    const held = await holdPastTimeout(page, {
      method: "PATCH",
      path: /\/api\/menu\/items\/[^/]+$/,
      seed: SEED,
    });

    const open = async () => {
      await page.getByTestId("item-card-Sucre").getByText("Modifier", { exact: true }).click();
      await page.getByTestId("item-sheet").waitFor({ timeout: TIMEOUT });
    };
    await open();
    await page.getByTestId("sheet-price").fill("6 500");
    await page.getByTestId("sheet-save").click();
    await page.getByTestId("item-sheet").getByLabel("Fermer").click();
    await open();
    assert.equal(
      await page.getByTestId("sheet-price").inputValue(),
      "6 500",
      "the reopened sheet shows the price being saved",
    );
    assert.ok(await isBusy(page.getByTestId("sheet-save")), "the reopened sheet's save is busy");
    // Pressing the busy save does nothing; the sheet may still be sliding in, so the press waits for it.
    await pressWhenShown(page.getByTestId("sheet-save"));
    // The answer, lost to the time-out, is told as possibly recorded; the save pressed again is the same record.
    await acknowledge(page, LOST);
    await held.delivered();
    await page.getByTestId("sheet-save").click();
    await page.getByTestId("item-sheet").waitFor({ state: "detached", timeout: TIMEOUT });
    await dismissAlerts(page);
    const after = await sucre();
    assert.equal(after.price, 6500, `Sucre went from ${before.price} to ${after.price}`);
    await finish();
  });

  it('menu: "Créer l\'article" folded and unfolded during a create held past the time-out creates one article', async () => {
    const { page } = suite.ui;
    const [category] = await api(DEMO.admin, "GET", "/menu");
    await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "MenuTab" });
    await page.getByTestId("menu-screen").waitFor({ timeout: TIMEOUT });
    await slow(page);
    const held = await holdPastTimeout(page, { method: "POST", path: /\/api\/menu\/items$/, seed: SEED });

    await page.getByTestId("new-item-fold").click();
    await page.getByTestId("new-item-category").click();
    await page.locator('[aria-modal="true"]').getByText(category.name, { exact: true }).click();
    await page.getByTestId("new-item-name").fill("Crêpe au miel");
    await page.getByTestId("new-item-price").fill("7 000");
    await page.getByTestId("new-item-create").click();
    await page.getByTestId("new-item-fold").click();
    await page.getByTestId("new-item-fold").click();
    assert.ok(await isBusy(page.getByTestId("new-item-create")), "the unfolded form's create is busy");
    await page.getByTestId("new-item-create").click({ force: true });
    await acknowledge(page, LOST);
    await held.delivered();
    // Pressed again after the lost answer: the outcome is read back, and the article is not made twice.
    await page.getByTestId("new-item-create").click();
    const told = await acknowledge(page, "Crêpe au miel");
    assert.match(told, /créé/);
    const made = (await api(DEMO.admin, "GET", "/menu"))
      .flatMap((c) => c.items ?? [])
      .filter((i) => i.name === "Crêpe au miel");
    assert.equal(made.length, 1, `"Créer l'article" made ${made.length} articles`);
    await finish();
  });

  it("menu: a reload after a write that meets failed requests keeps every option group, and the article sheet offers them", async () => {
    const { page } = suite.ui;
    const groups = await api(DEMO.admin, "GET", "/modifiers");
    await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "MenuTab" });
    await page.getByTestId("menu-tab-modifiers").click();
    await page.getByTestId(`group-card-${groups[0].name}`).waitFor({ timeout: TIMEOUT });
    await slow(page);
    await failRequest("GET", "/loyalty/stats", 5);
    await failRequest("GET", "/modifiers", 1);

    await page.getByTestId("menu-tab-categories").click();
    await page.getByTestId("category-name").fill("Desserts");
    await page.getByTestId("category-create").click();
    await acknowledge(page, "Catégorie créée.");
    await suite.link.settled(40_000);
    await page.getByTestId("menu-tab-modifiers").click();
    for (const group of groups)
      await page.getByTestId(`group-card-${group.name}`).waitFor({ timeout: TIMEOUT });
    await page.getByTestId("menu-tab-articles").click();
    await page.getByTestId("item-card-Sucre").getByText("Modifier", { exact: true }).click();
    await page.getByTestId(`assign-${groups[0].name}`).waitFor({ timeout: TIMEOUT });
    await finish();
  });

  it("stock: a restock whose answer was lost, pressed again from the reopened sheet, is recorded once and told", async () => {
    const { page } = suite.ui;
    const stores = await api(DEMO.admin, "GET", "/stores");
    const store = stores.find((s) => s.name === "Analakely");
    const lait = (await api(DEMO.admin, "GET", "/stock/ingredients")).find((i) => i.name === "Lait");
    const restocks = () =>
      api(DEMO.admin, "GET", `/stock/ingredients/${lait.id}/movements?storeId=${store.id}`).then(
        (list) => list.filter((m) => m.type === "RESTOCK").length,
      );
    const before = await restocks();
    await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "StockTab" });
    await page.getByTestId("stock-level-Lait").waitFor({ timeout: TIMEOUT });
    await slow(page);
    const held = await holdPastTimeout(page, { method: "POST", path: /\/api\/stock\/restock$/, seed: SEED });

    const open = async () => {
      await page.getByTestId("stock-level-Lait").click();
      await page.getByTestId("stock-sheet").getByTestId("stock-quantity").waitFor({ timeout: TIMEOUT });
    };
    await open();
    await page.getByTestId("stock-quantity").fill("2");
    await page.getByTestId("stock-save").click();
    await page.getByTestId("stock-sheet").getByLabel("Fermer la fenêtre").click({ force: true });
    await page.getByTestId("stock-sheet").waitFor({ state: "hidden", timeout: TIMEOUT });
    await open();
    assert.ok(await isBusy(page.getByTestId("stock-save")), "the reopened sheet's restock is busy");
    // The reopened sheet shows the restock on its way, as typed.
    assert.equal(await page.getByTestId("stock-quantity").inputValue(), "2");
    await acknowledge(page, LOST);
    await held.delivered();
    await page.getByTestId("stock-save").click();
    const told = await acknowledge(page, "Lait");
    assert.match(told, /enregistré/);
    assert.equal((await restocks()) - before, 1, "the restock is recorded once");
    await finish();
  });

  it("stock: an ingredient and a supplier whose creations' answers were lost, saved again, exist once and are told", async () => {
    const { page } = suite.ui;
    await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "StockTab" });
    await page.getByTestId("stock-tab-manage").click({ timeout: TIMEOUT });
    await page.getByTestId("ingredient-new").waitFor({ timeout: TIMEOUT });
    await slow(page);
    const lose = suite.loseAnswer;

    await lose("/stock/ingredients");
    await page.getByTestId("ingredient-new").click();
    await page.getByTestId("ingredient-name").fill("Miel");
    await page.getByTestId("ingredient-save").click();
    await acknowledge(page, LOST);
    await page.getByTestId("ingredient-save").click();
    assert.match(await acknowledge(page, "Miel"), /L'ingrédient « Miel » est créé\./);
    await page.getByTestId("ingredient-editor").waitFor({ state: "hidden", timeout: TIMEOUT });
    await page.getByTestId("ingredient-row-Miel").waitFor({ timeout: TIMEOUT });

    await lose("/stock/suppliers");
    await page.getByTestId("supplier-new").click();
    await page.getByTestId("supplier-editor").getByLabel("Nom").fill("Rucher");
    await page.getByTestId("supplier-save").click();
    await acknowledge(page, LOST);
    await page.getByTestId("supplier-save").click();
    assert.match(await acknowledge(page, "Rucher"), /Le fournisseur « Rucher » est créé\./);
    await page.getByTestId("supplier-row-Rucher").waitFor({ timeout: TIMEOUT });

    const ingredients = (await api(DEMO.admin, "GET", "/stock/ingredients")).filter((i) => i.name === "Miel");
    const suppliers = (await api(DEMO.admin, "GET", "/stock/suppliers")).filter((s) => s.name === "Rucher");
    assert.deepEqual([ingredients.length, suppliers.length], [1, 1]);
    await finish();
  });

  it("menu: a failed ingredients load at sign-in shows its failure in the recipe editor, and Réessayer loads them", async () => {
    const { page } = suite.ui;
    await failRequest("GET", "/stock/ingredients", 1);
    await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "MenuTab" });
    await page.getByTestId("item-card-Sucre").waitFor({ timeout: TIMEOUT });
    await slow(page);
    await page.getByTestId("item-card-Sucre").getByText("Modifier", { exact: true }).click();
    const slot = page.getByTestId("recipe-slot-item");
    await slot.getByText("Réessayer", { exact: true }).click({ timeout: TIMEOUT });
    await slot.getByText("+ Lait", { exact: true }).waitFor({ timeout: TIMEOUT });
    await finish();
  });

  it("settings: a store whose creation's answer was lost, saved again, exists once and is told", async () => {
    const { page } = suite.ui;
    await openMoreTile(page, suite.ui.url, DEMO.admin, "settings", "settings-screen");
    await page.getByTestId("settings-stores-header").click({ timeout: TIMEOUT });
    await slow(page);
    await suite.loseAnswer("/stores");
    await page.getByTestId("store-new").click();
    await page.getByTestId("store-name").fill("Ivato");
    await page.getByTestId("store-save").click();
    await acknowledge(page, LOST);
    await page.getByTestId("store-save").click();
    const told = await acknowledge(page, "Ivato");
    assert.match(told, /créé/);
    const made = (await api(DEMO.admin, "GET", "/stores")).filter((s) => s.name === "Ivato");
    assert.equal(made.length, 1, `the store exists ${made.length} times`);
    await finish();
  });

  it("settings: a store's closing day whose answer was lost, pressed again, is held once and told", async () => {
    const { page } = suite.ui;
    await openMoreTile(page, suite.ui.url, DEMO.admin, "settings", "settings-screen");
    await page.getByTestId("settings-stores-header").click({ timeout: TIMEOUT });
    await page.getByTestId("store-card-Analakely").getByText("Modifier", { exact: true }).click();
    await page.getByTestId("store-editor").getByTestId("hours-0").waitFor({ timeout: TIMEOUT });
    await slow(page);
    await suite.loseAnswer("/stores/{id}/closed-dates");
    await page.getByLabel("Date (YYYY-MM-DD)").fill("2027-08-15");
    await page.getByLabel("Raison").fill("Assomption");
    await page.getByText("+ Ajouter ce jour fermé", { exact: true }).click();
    await acknowledge(page, LOST);
    await page.getByText("+ Ajouter ce jour fermé", { exact: true }).click();
    const told = await acknowledge(page, "2027-08-15");
    assert.match(told, /ajouté aux jours fermés/);
    await page
      .getByTestId("store-editor")
      .getByText("Assomption", { exact: true })
      .waitFor({ timeout: TIMEOUT });
    assert.equal(await page.getByLabel("Date (YYYY-MM-DD)").inputValue(), "");
    const store = (await api(DEMO.admin, "GET", "/stores")).find((s) => s.name === "Analakely");
    const days = (await api(DEMO.admin, "GET", `/stores/${store.id}`)).closedDates.filter(
      (d) => d.date === "2027-08-15",
    );
    assert.equal(days.length, 1, `the day is held ${days.length} times`);
    await finish();
  });
});
