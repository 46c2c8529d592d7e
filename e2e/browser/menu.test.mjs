// The menu editor in a browser against the local back-end: an administrator creates a category, an
// article with an uploaded picture and a required option group, gives one store its own price, and
// the till of that store sells the article at that price with its picture; the article's recipe,
// given in its sheet, gives it a cost.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { signInToTab } from "../support/session.mjs";
import { browserSuite } from "../support/suite.mjs";

const suite = browserSuite({ perTest: true });
const TIMEOUT = 20_000;
const SHOTS = process.env.E2E_SCREENSHOTS;
// A real 1 × 1 PNG, so the till can draw it.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);

async function shot(page, name) {
  if (!SHOTS) return;
  mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: `${SHOTS}/${name}.png` });
}

/** A visited tab stays mounted while hidden: only what is on screen counts. */
const shown = (page, text) => page.getByText(text, { exact: true }).filter({ visible: true });

/** Waits for the alert with this message and closes it with "OK". */
async function acknowledge(page, message) {
  await shown(page, message).waitFor({ timeout: TIMEOUT });
  await shown(page, "OK").click();
  await page.getByText(message, { exact: true }).waitFor({ state: "detached", timeout: TIMEOUT });
}

async function signInAsAdmin(page) {
  await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "MenuTab" });
  await page.getByTestId("menu-screen").waitFor({ timeout: TIMEOUT });
}

describe("menu editor", () => {
  it("an article made in the editor is sold at the till at its store's price, with its picture", async () => {
    const { page } = suite.ui;
    const uploads = [];
    page.on("request", (request) => {
      if (request.url().endsWith("/media/upload")) uploads.push(request.headers());
    });
    await signInAsAdmin(page);
    await shot(page, "menu-articles");

    // A category.
    await page.getByTestId("menu-tab-categories").click();
    const newCategory = page.getByTestId("new-category");
    await newCategory.getByLabel("Nom").fill("Galettes du jour");
    await newCategory.getByLabel("Ordre d'affichage").fill("5");
    await page.getByTestId("category-create").click();
    await acknowledge(page, "Catégorie créée.");
    await page.getByTestId("category-card-Galettes du jour").waitFor({ timeout: TIMEOUT });
    await shot(page, "menu-categories");

    // A required group with one option.
    await page.getByTestId("menu-tab-modifiers").click();
    const newGroup = page.getByTestId("new-group");
    await newGroup.getByLabel("Nom (ex: Suppléments, Format)").fill("Cuisson");
    await newGroup.getByLabel("Obligatoire (le client doit choisir dans ce groupe)").click();
    await newGroup.getByLabel("Choix multiple (plusieurs options à la fois)").click();
    await page.getByTestId("group-create").click();
    await acknowledge(page, "Groupe créé.");
    const group = page.getByTestId("group-card-Cuisson");
    await group.getByText("+ Ajouter une option").click();
    await group.getByLabel("Nom option").fill("Bien cuite");
    await group.getByTestId("option-add").click();
    await acknowledge(page, "Option ajoutée.");
    await group.getByText("1 option(s) · obligatoire · unique").waitFor({ timeout: TIMEOUT });
    await shot(page, "menu-groups");

    // The article, with a picture uploaded to the media host.
    await page.getByTestId("menu-tab-articles").click();
    await page.getByTestId("new-item-fold").click();
    await page.getByTestId("new-item-category").click();
    await page.locator('[aria-modal="true"]').getByText("Galettes du jour", { exact: true }).click();
    await page.getByTestId("new-item-name").fill("Galette forestière");
    await page.getByTestId("new-item-price").fill("9 000");
    const chooser = page.waitForEvent("filechooser", { timeout: TIMEOUT });
    await page.getByTestId("new-item-photo").click();
    await (await chooser).setFiles({ name: "galette.png", mimeType: "image/png", buffer: PNG });
    const media = page.getByTestId("new-item-media");
    const deadline = Date.now() + TIMEOUT;
    while (!(await media.inputValue()).includes("/media/") && Date.now() < deadline)
      await page.waitForTimeout(100);
    const pictureUrl = await media.inputValue();
    assert.match(pictureUrl, /^http:\/\/127\.0\.0\.1:\d+\/media\/.+\/menu\/items\/[0-9a-f]{20}\.png$/);
    assert.equal(uploads.length, 1);
    assert.equal(uploads[0].authorization, undefined, "the session's token never reaches the media host");
    const served = await fetch(pictureUrl);
    assert.equal(served.status, 200);
    assert.equal(served.headers.get("content-type"), "image/png");
    assert.equal(served.headers.get("x-content-type-options"), "nosniff");
    assert.deepEqual(Buffer.from(await served.arrayBuffer()), PNG);
    await shot(page, "menu-new-article");
    await page.getByTestId("new-item-create").click();
    await acknowledge(page, "Article créé.");

    // The group and Analakely's own price, in the article sheet.
    await page.getByTestId("item-card-Galette forestière").getByText("Modifier").click();
    const sheet = page.getByTestId("item-sheet");
    await sheet.getByTestId("store-row-Analakely").waitFor({ timeout: TIMEOUT });
    await sheet.getByTestId("assign-Cuisson").click();
    await sheet.getByTestId("assign-Cuisson").getByText("Retirer").waitFor({ timeout: TIMEOUT });
    await sheet.getByLabel("Prix Analakely").fill("8 500");

    // Its recipe: 250 g of the flour restocked at 2 000 Ar the kilogram costs 500 Ar.
    const costPanel = sheet.getByTestId("cost-panel");
    await costPanel.getByText(/Aucune recette définie/u).waitFor({ timeout: TIMEOUT });
    await sheet.getByText('Aucun ingrédient lié pour "Galette forestière".').waitFor({ timeout: TIMEOUT });
    await sheet.getByText("+ Farine de froment", { exact: true }).click();
    await sheet.getByLabel("Quantité de Farine de froment").fill("250");
    const recipe = sheet.locator('[data-testid^="recipe-item-"]');
    await recipe.getByRole("button", { name: "Ajouter", exact: true }).click();
    await recipe.getByText("Farine de froment — 250 g", { exact: true }).waitFor({ timeout: TIMEOUT });
    const cost = costPanel.getByTestId("cost-price");
    await cost.waitFor({ timeout: TIMEOUT });
    assert.equal((await cost.innerText()).replace(/[\u00a0\u202f]/gu, " "), "Prix de revient : 500 Ar");
    await sheet.getByTestId("recipe-slot-item").scrollIntoViewIfNeeded();
    await shot(page, "menu-article-recipe");
    await sheet.getByTestId("store-row-Analakely").scrollIntoViewIfNeeded();
    await shot(page, "menu-article-sheet");
    await sheet.getByTestId("sheet-save").scrollIntoViewIfNeeded();
    await shot(page, "menu-article-sheet-end");
    await sheet.getByTestId("sheet-save").click();
    await acknowledge(page, "Article mis à jour.");

    // The till of Analakely: the article at 8 500 Ar, with its picture, asking for its cooking.
    await page.getByTestId("tab-POSTab").click();
    await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });
    await page.getByLabel("Fond de caisse initial (Ar)").filter({ visible: true }).fill("10000");
    await shown(page, "Ouvrir la caisse").click();
    const tile = page.getByRole("button", { name: /^Galette forestière \d/ });
    await tile.waitFor({ timeout: TIMEOUT });
    assert.equal((await tile.innerText()).replace(/\s/g, " ").includes(`Galette forestière`), true);
    assert.match(await tile.innerText(), /8\s?500 Ar/);
    assert.equal(await tile.locator(`img[src="${pictureUrl}"]`).count(), 1);
    await shot(page, "menu-till");
    await tile.click();
    await shown(page, "Bien cuite").waitFor({ timeout: TIMEOUT });
    await shown(page, "Cuisson").first().waitFor();
  });
});
