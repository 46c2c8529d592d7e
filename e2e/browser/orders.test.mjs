// The order list in a browser against the local back-end: a web order seeded through the test
// control shows in "Commandes", is collected from its detail sheet, and the back-end stores it paid;
// then a sale at the counter validates the gift of a card that reached its threshold; a sale left
// unpaid at the counter is collected later from its detail; a web order's lines ticked ready make
// it delivered.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { apiOk, apiLogin as login, signInToTab } from "../support/session.mjs";
import { browserSuite } from "../support/suite.mjs";

const suite = browserSuite();
const TIMEOUT = 20_000;
/** Set to a folder to keep pictures of the list and the detail sheet. */
const SHOTS = process.env.E2E_SCREENSHOT_DIR;

const apiLogin = (account) => login(suite.backend.apiUrl, account);

const apiGet = (token, path) => apiOk(suite.backend.apiUrl, token, "GET", path);

const shown = (page, text, options = { exact: true }) =>
  page.getByText(text, options).filter({ visible: true });

/** A take-away web order of the demo store Analakely, seeded through the test control. */
async function seedWebOrder(fields) {
  const token = await apiLogin(DEMO.staff);
  const store = (await apiGet(token, "/stores/me")).find((s) => s.name === "Analakely");
  const { order } = await suite.backend.control("POST", "/__test/orders", {
    organization: DEMO.organization,
    type: "TAKEAWAY",
    storeId: store.id,
    ...fields,
  });
  return { token, seeded: order };
}

async function shot(page, name) {
  if (!SHOTS) return;
  await mkdir(SHOTS, { recursive: true });
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

describe("orders: the list and the detail sheet against the back-end", () => {
  it("shows a seeded delivery order, refuses cash without an open shift, takes its payment by card and the back-end keeps it paid", async () => {
    const { page } = suite.ui;
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error));

    const token = await apiLogin(DEMO.staff);
    const stores = await apiGet(token, "/stores/me");
    const store = stores.find((s) => s.name === "Analakely");
    assert.ok(store, "the demo store");
    const { order: seeded } = await suite.backend.control("POST", "/__test/orders", {
      organization: DEMO.organization,
      type: "DELIVERY",
      paymentStatus: "UNPAID",
      storeId: store.id,
      customerName: "Hery Web",
      customerPhone: "+261340000011",
      deliveryAddress: "Lot II A 12, Analakely",
      deliveryFee: 3000,
      items: [{ name: "Complète", price: 12000, quantity: 2 }],
    });

    await signInToTab(page, suite.ui.url, DEMO.staff, { tab: "OrdersTab" });

    const card = page.getByTestId(`order-card-${seeded.reference}`);
    await card.waitFor({ timeout: TIMEOUT });
    await card.getByText("Hery Web", { exact: true }).waitFor();
    await card.getByText("🌐 Web", { exact: false }).waitFor();
    await shown(page, "Filtres · 1").waitFor();
    await shot(page, "orders-list");

    await card.click();
    const sheet = page.getByTestId("order-detail");
    await sheet.waitFor({ timeout: TIMEOUT });
    await sheet.getByText("Lot II A 12, Analakely", { exact: true }).waitFor();
    await shot(page, "order-detail");
    await sheet.getByText("◯ Non payée — appuyer pour encaisser", { exact: true }).click();
    await page.getByText("Mode de paiement reçu :", { exact: true }).waitFor({ timeout: TIMEOUT });
    // No shift is open on this till: it has no drawer to take cash into.
    await page.getByRole("button", { name: "Espèces", exact: true }).click();
    await page
      .getByText("Ouvrez la caisse pour encaisser en espèces.", { exact: true })
      .waitFor({ timeout: TIMEOUT });
    await page.getByRole("button", { name: "OK", exact: true }).click();
    await sheet.getByText("◯ Non payée — appuyer pour encaisser", { exact: true }).click();
    await page.getByText("Mode de paiement reçu :", { exact: true }).waitFor({ timeout: TIMEOUT });
    await page.getByRole("button", { name: "Carte", exact: true }).click();
    await sheet.getByText("✓ Payée — appuyer pour annuler", { exact: true }).waitFor({ timeout: TIMEOUT });
    await sheet.getByText("Carte", { exact: true }).waitFor();

    const stored = await apiGet(token, `/orders/${encodeURIComponent(seeded.id)}`);
    assert.equal(stored.paymentStatus, "PAID");
    assert.equal(stored.paymentMethod, "CARD");

    await sheet.getByLabel("Fermer la fenêtre").click();
    await sheet.waitFor({ state: "detached", timeout: TIMEOUT });
    await card.getByText("Payé", { exact: true }).waitFor({ timeout: TIMEOUT });
    assert.deepEqual(pageErrors, []);
  });

  it("a card at its threshold gets its gift validated with the sale, and the sale recorded on it", async () => {
    const { page } = suite.ui;
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error));
    await page.getByTestId("tab-POSTab").click();
    await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });
    await page.getByLabel("Fond de caisse initial (Ar)").filter({ visible: true }).fill("10000");
    await shown(page, "Ouvrir la caisse").click();
    await page.getByRole("button", { name: /^Coca 33 cl \d/ }).click();
    await page.getByTestId("cart-checkout").click();
    const sheet = page.getByTestId("checkout");
    await sheet.waitFor({ timeout: TIMEOUT });
    // Typed in lower case, found as stored.
    await sheet.getByLabel("Carte fidélité").fill("kr-demo002");
    await sheet.getByText("Chercher", { exact: true }).click();
    const found = sheet.getByTestId("loyalty-card-found");
    await found.getByText("🎁 Cadeau disponible", { exact: true }).waitFor({ timeout: TIMEOUT });
    await found.getByText("Rasoa Marie", { exact: true }).waitFor();
    await found.getByText("Valider le cadeau", { exact: true }).click();
    await found.getByText("🎁 Cadeau choisi", { exact: true }).waitFor();
    await sheet.getByTestId("checkout-submit").click();
    const reference = page.getByTestId("sale-reference");
    await reference.waitFor({ timeout: TIMEOUT });
    const saleReference = (await reference.textContent()).trim();

    const token = await apiLogin(DEMO.staff);
    const cardAfter = await apiGet(token, "/loyalty/cards/search?q=KR-DEMO002");
    assert.equal(cardAfter.rewardCount, 1, "the gift is recorded");
    assert.equal(cardAfter.currentStampCount, 1, "the gift took the threshold off, the sale added one stamp");
    const detail = await apiGet(token, `/loyalty/cards/${encodeURIComponent(cardAfter.id)}`);
    assert.ok(detail.purchases.some((p) => p.note === `Vente caisse ${saleReference}`));
    const orders = await apiGet(token, "/orders");
    const order = orders.find((o) => o.reference === saleReference);
    assert.match(order.notes ?? "", /🎁 Cadeau fidélité offert/);
    assert.equal(order.customerPhone, "+261320000002");
    assert.deepEqual(pageErrors, []);
  });
  it("collects a sale left unpaid at the counter later from its detail, and the back-end keeps it paid", async () => {
    const { page } = suite.ui;
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error));
    await shown(page, "Nouvelle vente").click();
    await page.getByRole("button", { name: /^Coca 33 cl \d/ }).click();
    await page.getByTestId("cart-checkout").click();
    const checkout = page.getByTestId("checkout");
    await checkout.waitFor({ timeout: TIMEOUT });
    await checkout.getByText("Payer plus tard", { exact: false }).click();
    await checkout.getByText("La commande sera enregistrée non payée.", { exact: false }).waitFor();
    await checkout.getByText(/^Enregistrer \(non payée\) — /).click();
    const reference = page.getByTestId("sale-reference");
    await reference.waitFor({ timeout: TIMEOUT });
    const saleReference = (await reference.textContent()).trim();

    const token = await apiLogin(DEMO.staff);
    const unpaid = (await apiGet(token, "/orders")).find((o) => o.reference === saleReference);
    assert.equal(unpaid.paymentStatus, "UNPAID");

    await shown(page, "Nouvelle vente").click();
    await page.getByTestId("tab-OrdersTab").click();
    await page.getByTestId("orders-refresh").click();
    const card = page.getByTestId(`order-card-${saleReference}`);
    await card.waitFor({ timeout: TIMEOUT });
    await card.click();
    const sheet = page.getByTestId("order-detail");
    await sheet.waitFor({ timeout: TIMEOUT });
    await sheet.getByText("◯ Non payée — appuyer pour encaisser", { exact: true }).click();
    await page.getByText("Mode de paiement reçu :", { exact: true }).waitFor({ timeout: TIMEOUT });
    await page.getByRole("button", { name: "MVola", exact: true }).click();
    await sheet.getByText("✓ Payée — appuyer pour annuler", { exact: true }).waitFor({ timeout: TIMEOUT });

    const stored = await apiGet(token, `/orders/${encodeURIComponent(unpaid.id)}`);
    assert.equal(stored.paymentStatus, "PAID");
    assert.equal(stored.paymentMethod, "MVOLA");
    await sheet.getByLabel("Fermer la fenêtre").click();
    await sheet.waitFor({ state: "detached", timeout: TIMEOUT });
    assert.deepEqual(pageErrors, []);
  });

  it("a seeded web order shows in the list and is delivered once its lines are ticked ready", async () => {
    const { page } = suite.ui;
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error));
    const { token, seeded } = await seedWebOrder({
      paymentStatus: "PAID",
      paymentMethod: "CASH",
      customerName: "Mamy Web",
      customerPhone: "+261340000022",
      items: [
        { name: "Complète", price: 12000, quantity: 1 },
        { name: "Coca 33 cl", price: 3500, quantity: 2 },
      ],
    });

    await page.getByTestId("orders-refresh").click();
    const card = page.getByTestId(`order-card-${seeded.reference}`);
    await card.waitFor({ timeout: TIMEOUT });
    await card.getByText("Mamy Web", { exact: true }).waitFor();
    await card.click();
    const sheet = page.getByTestId("order-detail");
    await sheet.waitFor({ timeout: TIMEOUT });
    // A pending order shows no manual status change to a cashier: delivery follows the ticks.
    assert.equal(await sheet.getByText("Changer le statut", { exact: true }).count(), 0);
    const lines = sheet.getByRole("checkbox");
    assert.equal(await lines.count(), 2);
    for (let index = 0; index < 2; index++) {
      await lines.nth(index).click();
      await sheet.getByRole("checkbox", { checked: true }).nth(index).waitFor({ timeout: TIMEOUT });
    }
    await sheet.getByText("Livrée", { exact: true }).waitFor({ timeout: TIMEOUT });
    const stored = await apiGet(token, `/orders/${encodeURIComponent(seeded.id)}`);
    assert.equal(stored.status, "DELIVERED");
    assert.ok(stored.items.every((line) => line.isReady === true));
    await sheet.getByLabel("Fermer la fenêtre").click();
    await sheet.waitFor({ state: "detached", timeout: TIMEOUT });
    assert.deepEqual(pageErrors, []);
  });

  it("a payment refused after its sheet was closed is told, naming the order, and the order stays unpaid", async () => {
    const { page } = suite.ui;
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error));
    const { token, seeded } = await seedWebOrder({
      paymentStatus: "UNPAID",
      customerName: "Soa Web",
      customerPhone: "+261340000033",
      items: [{ name: "Complète", price: 12000, quantity: 1 }],
    });
    const refusal = "Cette commande est tenue par une autre caisse";
    await suite.backend.control("POST", "/__test/faults", {
      method: "PATCH",
      pattern: "/orders/{id}/payment",
      stage: "before",
      delayMs: 1500,
      status: 409,
      error: refusal,
      times: 1,
    });
    try {
      await page.getByTestId("orders-refresh").click();
      const card = page.getByTestId(`order-card-${seeded.reference}`);
      await card.waitFor({ timeout: TIMEOUT });
      await card.click();
      const sheet = page.getByTestId("order-detail");
      await sheet.waitFor({ timeout: TIMEOUT });
      await sheet.getByText("◯ Non payée — appuyer pour encaisser", { exact: true }).click();
      await page.getByText("Mode de paiement reçu :", { exact: true }).waitFor({ timeout: TIMEOUT });
      await page.getByRole("button", { name: "Carte", exact: true }).click();
      // Closed while the payment is held back: its refusal still reaches the cashier, naming the order.
      await sheet.getByLabel("Fermer la fenêtre").click();
      await sheet.waitFor({ state: "detached", timeout: TIMEOUT });
      const told = page
        .getByRole("alert")
        .getByText(`Encaissement de la commande ${seeded.reference} refusé : ${refusal}`, { exact: true });
      await told.waitFor({ timeout: TIMEOUT });
      await shot(page, "order-late-refusal");
      await page.getByRole("button", { name: "OK", exact: true }).click();
      const stored = await apiGet(token, `/orders/${encodeURIComponent(seeded.id)}`);
      assert.equal(stored.paymentStatus, "UNPAID");
      await card.getByText("Non payé", { exact: true }).waitFor({ timeout: TIMEOUT });
    } finally {
      await suite.backend.control("DELETE", "/__test/faults");
    }
    assert.deepEqual(pageErrors, []);
  });
});
