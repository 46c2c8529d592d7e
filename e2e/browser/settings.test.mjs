// The settings in a browser against the local back-end: an administrator saves a setting, creates a
// store with its hours and gives a cashier access to it; a lowered reward threshold gives a card its
// gift at the till.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { openInterface } from "../support/browser.mjs";
import { apiRequest, apiLogin as login, openMoreTile } from "../support/session.mjs";
import { browserSuite } from "../support/suite.mjs";

const suite = browserSuite({ perTest: true });
const TIMEOUT = 20_000;
const SHOTS = process.env.E2E_SCREENSHOTS;

const apiLogin = (account) => login(suite.backend.apiUrl, account);

const api = (token, method, path) => apiRequest(suite.backend.apiUrl, token, method, path);

async function shot(page, name) {
  if (!SHOTS) return;
  mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: `${SHOTS}/${name}.png` });
}

const openSettings = (page, account) =>
  openMoreTile(page, suite.ui.url, account, "settings", "settings-screen");

const shown = (page, text) => page.getByText(text, { exact: true }).filter({ visible: true });

/** Puts a drink in the cart, opens the checkout and looks the card up; answers the sheet. */
async function checkoutWithCard(page, code) {
  await page.getByRole("button", { name: /^Coca 33 cl \d/ }).click();
  await page.getByTestId("cart-checkout").click();
  const sheet = page.getByTestId("checkout");
  await sheet.waitFor({ timeout: TIMEOUT });
  await sheet.getByLabel("Carte fidélité").fill(code);
  await sheet.getByText("Chercher", { exact: true }).click();
  await sheet.getByTestId("loyalty-card-found").waitFor({ timeout: TIMEOUT });
  return sheet;
}

describe("settings", () => {
  it("an administrator changes the reward threshold: only that field is sent and it is kept", async () => {
    const { page } = suite.ui;
    await openSettings(page, DEMO.admin);
    await shot(page, "settings-admin");
    const patches = [];
    page.on("request", (request) => {
      if (request.method() === "PATCH" && request.url().endsWith("/api/config"))
        patches.push(request.postDataJSON());
    });
    await page.getByTestId("settings-restaurant-header").click();
    await page.getByTestId("settings-rewardThreshold").fill(" 12 ");
    await shot(page, "settings-restaurant");
    await page.getByTestId("settings-save-restaurant").click();
    await page.getByText("✓ Sauvegardé").waitFor({ timeout: TIMEOUT });
    assert.deepEqual(patches, [{ rewardThreshold: 12 }]);
    const token = await apiLogin(DEMO.admin);
    assert.equal((await api(token, "GET", "/config")).body.result.rewardThreshold, 12);
    // The form follows the reloaded record, once its answer is in.
    await page.waitForFunction(
      () => document.querySelector('[data-testid="settings-rewardThreshold"]')?.value === "12",
      null,
      { timeout: TIMEOUT },
    );

    // The WhatsApp link as the back-end gives it: a QR code while a telephone is awaited.
    await suite.backend.control("POST", "/__test/whatsapp", {
      organization: DEMO.organization,
      status: "qr_ready",
    });
    await page.getByText("WhatsApp", { exact: true }).click();
    await page.getByTestId("whatsapp-qr").waitFor({ timeout: TIMEOUT });
    assert.equal(await page.getByTestId("whatsapp-status").textContent(), "QR à scanner");
    await shot(page, "settings-whatsapp");
    await suite.backend.control("POST", "/__test/whatsapp", {
      organization: DEMO.organization,
      status: "connected",
    });
    await page.getByText("Actualiser", { exact: true }).click();
    await page.getByText("Connecté", { exact: true }).waitFor({ timeout: TIMEOUT });
    assert.equal(await page.getByTestId("whatsapp-qr").count(), 0);
  });

  it("an advertisement photo is sent as a 16:9 JPEG cut from the middle of the picked picture", async () => {
    const { page } = suite.ui;
    await openSettings(page, DEMO.admin);
    // A 1600 × 1200 PNG: red bands of 150 at the top and bottom, blue in between.
    const png = await page.evaluate(() => {
      const canvas = document.createElement("canvas");
      canvas.width = 1600;
      canvas.height = 1200;
      const g = canvas.getContext("2d");
      g.fillStyle = "#ff0000";
      g.fillRect(0, 0, 1600, 1200);
      g.fillStyle = "#0000ff";
      g.fillRect(0, 150, 1600, 900);
      return canvas.toDataURL("image/png").split(",")[1];
    });
    await page.getByText(/^Publicités \(/u).click();
    const chooser = page.waitForEvent("filechooser", { timeout: TIMEOUT });
    await page.getByText("+ Photo", { exact: true }).click();
    await (await chooser).setFiles({
      name: "promo.png",
      mimeType: "image/png",
      buffer: Buffer.from(png, "base64"),
    });
    await shown(page, "Photo").waitFor({ timeout: TIMEOUT });
    await shot(page, "settings-ads");
    const token = await apiLogin(DEMO.admin);
    const slides = (await api(token, "GET", "/ads")).body.result;
    assert.equal(slides.length, 1);
    assert.match(slides[0].mediaUrl, /\/ads\/[0-9a-f]{20}\.jpg$/);
    const served = await fetch(slides[0].mediaUrl);
    assert.equal(served.headers.get("content-type"), "image/jpeg");
    const bytes = Buffer.from(await served.arrayBuffer());
    // The picture as the page decodes it: its size, and the colours at its top edge and middle.
    const seen = await page.evaluate(async (base64) => {
      const bitmap = await createImageBitmap(
        new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], { type: "image/jpeg" }),
      );
      const canvas = document.createElement("canvas");
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      const g = canvas.getContext("2d");
      g.drawImage(bitmap, 0, 0);
      const at = (x, y) => Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3));
      return { width: bitmap.width, height: bitmap.height, top: at(800, 2), middle: at(800, 450) };
    }, bytes.toString("base64"));
    assert.deepEqual([seen.width, seen.height], [1600, 900]);
    for (const [colour, pixel] of [
      ["top", seen.top],
      ["middle", seen.middle],
    ]) {
      assert.ok(pixel[2] > 200 && pixel[0] < 60, `${colour} ${pixel} is the blue of the middle band`);
    }
  });

  it("an administrator creates a store with its hours and lets the cashier work there", async () => {
    const { page } = suite.ui;
    await openSettings(page, DEMO.admin);
    await page.getByTestId("settings-stores-header").click();
    await page.getByTestId("store-new").click();
    await page.getByTestId("store-editor").waitFor();
    await page.getByTestId("store-name").fill("Ivato");
    await page.getByLabel("Lundi ouverture").fill("09:30");
    await page.getByLabel("Dimanche ouvert").click();
    await page.getByLabel("Dimanche fermeture").fill("13:00");
    await shot(page, "store-editor");
    await page.getByTestId("store-save").click();
    await page.getByTestId("store-card-Ivato").waitFor({ timeout: TIMEOUT });

    const token = await apiLogin(DEMO.admin);
    const stores = (await api(token, "GET", "/stores")).body.data;
    const ivato = stores.find((s) => s.name === "Ivato");
    assert.ok(ivato, "the store exists once");
    assert.equal(stores.filter((s) => s.name === "Ivato").length, 1);
    const detail = (await api(token, "GET", `/stores/${ivato.id}`)).body.data;
    const byDay = Object.fromEntries(detail.businessHours.map((r) => [r.dayOfWeek, r]));
    assert.deepEqual(byDay[1], { dayOfWeek: 1, isOpen: true, openTime: "09:30", closeTime: "22:00" });
    assert.deepEqual(byDay[0], { dayOfWeek: 0, isOpen: true, openTime: "08:00", closeTime: "13:00" });

    await page.getByTestId("store-card-Ivato").getByText("Equipe").click();
    await page.getByText("Accès — Ivato").waitFor({ timeout: TIMEOUT });
    await page.getByTestId("store-users-add").click();
    await page.getByLabel("Rechercher un utilisateur").fill("lova");
    await page.getByText(DEMO.staff.fullName, { exact: true }).click();
    await page.getByTestId("store-users-confirm").click();
    await shown(page, "Retirer").waitFor({ timeout: TIMEOUT });
    await shot(page, "store-access");

    // The cashier's store picker now offers the new store.
    await suite.ui.close();
    suite.ui = await openInterface();
    const cashier = suite.ui.page;
    await cashier.goto(suite.ui.url);
    await cashier.getByTestId("login-organization").fill(DEMO.organization);
    await cashier.getByTestId("login-email").fill(DEMO.staff.email);
    await cashier.getByTestId("login-password").fill(DEMO.staff.password);
    await cashier.getByTestId("login-submit").click();
    await cashier.getByText("Choisir un magasin").waitFor({ timeout: TIMEOUT });
    await cashier.getByText("Ivato", { exact: true }).waitFor({ timeout: TIMEOUT });
  });

  it("a lowered reward threshold gives a card its gift at the till", async () => {
    const { page } = suite.ui;
    await openSettings(page, DEMO.admin);
    const closeSettings = () => page.getByRole("button", { name: "Fermer", exact: true }).click();
    // At the seeded threshold of 10 the card's fourth stamp is just a stamp.
    await closeSettings();
    await page.getByTestId("tab-POSTab").click();
    await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });
    await page.getByLabel("Fond de caisse initial (Ar)").filter({ visible: true }).fill("10000");
    await shown(page, "Ouvrir la caisse").click();
    let sheet = await checkoutWithCard(page, "KR-DEMO001");
    await sheet.getByText("3 tampon(s) · +1 tampon sera ajouté", { exact: true }).waitFor();
    await sheet.getByTestId("checkout-submit").click();
    await page.getByTestId("sale-reference").waitFor({ timeout: TIMEOUT });
    await shown(page, "Nouvelle vente").click();

    await page.getByTestId("tab-MoreTab").click();
    await page.getByTestId("more-tile-settings").click();
    await page.getByTestId("settings-restaurant-header").click();
    await page.getByTestId("settings-rewardThreshold").fill("4");
    await page.getByTestId("settings-save-restaurant").click();
    await page.getByText("✓ Sauvegardé").waitFor({ timeout: TIMEOUT });
    await closeSettings();

    // The card without a threshold of its own now has its gift due, without signing in again.
    await page.getByTestId("tab-POSTab").click();
    sheet = await checkoutWithCard(page, "KR-DEMO001");
    const found = sheet.getByTestId("loyalty-card-found");
    await found.getByText("🎁 Cadeau disponible", { exact: true }).waitFor({ timeout: TIMEOUT });
    await found.getByText("4 tampon(s)", { exact: true }).waitFor();
    await shot(page, "settings-threshold-gift");
    await found.getByText("Valider le cadeau", { exact: true }).click();
    await found.getByText("🎁 Cadeau choisi", { exact: true }).waitFor({ timeout: TIMEOUT });
    await sheet.getByTestId("checkout-submit").click();
    await page.getByTestId("sale-reference").waitFor({ timeout: TIMEOUT });
    const token = await apiLogin(DEMO.admin);
    const card = (await api(token, "GET", "/loyalty/cards/search?q=KR-DEMO001")).body.result;
    assert.equal(card.rewardCount, 1, "the gift is recorded at the new threshold");
  });
});
