// The till and the orders on a slow link: every answer reaches the page late by a seeded 0.3–1.5 s
// (E2E_SLOW_SEED replays a run), and the answer of the write under test is held past the client's
// 10 s time-out, then delivered. Sheets are closed and opened again, tabs and store chips switched
// while it runs. Each write has its effect once (read back from the back-end), the user is told
// what was recorded, no transport code is shown and nothing is thrown.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { openShift, shown, signInToTab } from "../support/session.mjs";
import { holdPastTimeout, slowSeed } from "../support/slowLink.mjs";
import { slowLinkSuite } from "../support/slowSuite.mjs";

const TIMEOUT = 30_000;
/** Long enough for an answer held past the time-out to be given up, then delivered. */
const PAST_TIMEOUT = 45_000;
const SEED = slowSeed();
const SHOTS = process.env.E2E_SCREENSHOTS;
const money = (value) => `${new Intl.NumberFormat("fr-FR").format(value)} Ar`;

/** The alert shown, once it reads `title`; its text. A picture of the page when it never shows. */
async function alertText(page, title) {
  const dialog = page.getByRole("alert").filter({ hasText: title });
  try {
    await dialog.waitFor({ timeout: PAST_TIMEOUT });
  } catch (error) {
    if (SHOTS) {
      mkdirSync(SHOTS, { recursive: true });
      await page.screenshot({ path: `${SHOTS}/slow-pos-${title.replace(/\W+/g, "-")}.png` });
    }
    throw error;
  }
  return (await dialog.textContent()) ?? "";
}

async function pressAlert(page, title, button) {
  const dialog = page.getByRole("alert").filter({ hasText: title });
  await dialog.waitFor({ timeout: PAST_TIMEOUT });
  await dialog.getByRole("button", { name: button, exact: true }).click();
  await dialog.waitFor({ state: "detached", timeout: TIMEOUT });
}

/** Signs the cashier in at Analakely and opens a shift on this till. */
async function openTill(page, url) {
  await signInToTab(page, url, DEMO.staff, { tab: "POSTab", timeout: TIMEOUT });
  await openShift(page, "50000", { timeout: TIMEOUT });
  await page.getByRole("button", { name: /^Coca 33 cl \d/ }).waitFor({ timeout: TIMEOUT });
  const device = JSON.parse(await page.evaluate(() => localStorage.getItem("pos:device")));
  return device;
}

describe(`till and orders on a slow link (seed ${SEED})`, () => {
  const suite = slowLinkSuite({ seed: SEED, minMs: 300, maxMs: 1500 });
  const { api, slow, finish } = suite;

  it("a sale held past the time-out: ✕ reads it back, one order, its confirmation, the cart emptied", async () => {
    const { page } = suite.ui;
    const device = await openTill(page, suite.ui.url);
    await slow(page);
    const hold = await holdPastTimeout(page, { method: "POST", path: /\/api\/orders$/, seed: SEED });

    await page.getByRole("button", { name: /^Coca 33 cl \d/ }).click();
    await page.getByTestId("cart-checkout").click();
    const sheet = page.getByTestId("checkout");
    await sheet.getByLabel("Nom client (optionnel)").fill("Lente");
    await page.getByTestId("checkout-submit").click();
    // The time-out says the sale may be recorded, never that it was refused.
    assert.match(await alertText(page, "Vente peut-être enregistrée"), /peut-être été enregistrée/);
    await pressAlert(page, "Vente peut-être enregistrée", "OK");
    await sheet.getByText("Vente peut-être enregistrée", { exact: false }).first().waitFor();
    // "✕" reads the sale back by its key: recorded, it is finished.
    await sheet.getByLabel("Fermer la fenêtre").click();
    const reference = page.getByTestId("sale-reference");
    await reference.waitFor({ timeout: PAST_TIMEOUT });
    const saleReference = (await reference.textContent()).trim();
    await hold.settled();
    await suite.link.settled();
    assert.equal(await page.getByTestId("cart-bar").count(), 0);
    assert.equal(await page.getByText("Erreur lors de la création de la commande").count(), 0);

    const orders = await api(DEMO.staff, "GET", `/orders?deviceId=${encodeURIComponent(device.id)}`);
    const mine = orders.filter((order) => order.customerName === "Lente");
    assert.deepEqual(
      mine.map((order) => order.reference),
      [saleReference],
      "one order for the sale",
    );
    assert.equal(hold.count, 1);
    await finish();
  });

  it("a cash movement held past the time-out, its sheet closed and opened again: recorded once, and told", async () => {
    const { page } = suite.ui;
    const device = await openTill(page, suite.ui.url);
    await slow(page);
    const hold = await holdPastTimeout(page, { method: "POST", path: /\/movements$/, seed: SEED + 1 });

    await shown(page, "↓ Entrée").click();
    const movement = page.getByTestId("cash-movement");
    await movement.getByLabel("Montant (Ar)").fill("2 500");
    await movement.getByLabel("Motif").fill("Monnaie lente");
    await movement.getByText("Enregistrer l'entrée", { exact: true }).click();
    // Its answer is given up after the time-out: it may be recorded, and closing reads it back.
    assert.match(
      await alertText(page, "Connexion perdue"),
      /Mouvement de caisse : .*peut-être été enregistrée/,
    );
    await pressAlert(page, "Connexion perdue", "OK");
    await movement.getByLabel("Fermer la fenêtre").click();
    const told = await alertText(page, "Mouvement enregistré");
    assert.equal(
      told.includes(`L'entrée de caisse de ${money(2500)} (Monnaie lente) est enregistrée.`),
      true,
      told,
    );
    await pressAlert(page, "Mouvement enregistré", "OK");
    await movement.waitFor({ state: "detached", timeout: TIMEOUT });

    // A new sheet for the same drawer starts afresh, with nothing left to read back.
    await shown(page, "↓ Entrée").click();
    await movement.waitFor({ timeout: TIMEOUT });
    assert.equal(await movement.getByLabel("Montant (Ar)").inputValue(), "");
    await movement.getByLabel("Fermer la fenêtre").click();
    await movement.waitFor({ state: "detached", timeout: TIMEOUT });
    await hold.settled();
    await suite.link.settled();

    const shift = await api(DEMO.staff, "GET", `/shifts/active?deviceId=${encodeURIComponent(device.id)}`);
    const movements = await api(DEMO.staff, "GET", `/shifts/${encodeURIComponent(shift.id)}/movements`);
    assert.deepEqual(
      movements.map((m) => [m.type, m.amount, m.reason]),
      [["IN", 2500, "Monnaie lente"]],
    );
    await finish();
  });

  it("a payment held past the time-out, its sheet closed, the store chip switched: paid once, never told as another till's", async () => {
    const { page } = suite.ui;
    const stores = await api(DEMO.admin, "GET", "/stores/me");
    const analakely = stores.find((s) => s.name === "Analakely");
    const { order: seeded } = await suite.backend.control("POST", "/__test/orders", {
      organization: DEMO.organization,
      type: "TAKEAWAY",
      paymentStatus: "UNPAID",
      storeId: analakely.id,
      customerName: "Soa Lente",
      customerPhone: "+261340000044",
      items: [{ name: "Complète", price: 12000, quantity: 1 }],
    });
    await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "OrdersTab", timeout: TIMEOUT });
    await slow(page);
    await shown(page, "Analakely").click();
    const card = page.getByTestId(`order-card-${seeded.reference}`);
    await card.waitFor({ timeout: TIMEOUT });
    const hold = await holdPastTimeout(page, { method: "PATCH", path: /\/payment$/, seed: SEED + 2 });

    await card.click();
    const sheet = page.getByTestId("order-detail");
    await sheet.waitFor({ timeout: TIMEOUT });
    await sheet.getByText("◯ Non payée — appuyer pour encaisser", { exact: true }).click();
    await page.getByRole("button", { name: "Carte", exact: true }).click();
    // Closed while the payment is held, and another store's list shown meanwhile.
    await sheet.getByLabel("Fermer la fenêtre").click();
    await sheet.waitFor({ state: "detached", timeout: TIMEOUT });
    await shown(page, "Ivandry").click();
    const lost = await alertText(page, "Connexion perdue");
    assert.match(lost, new RegExp(`Encaissement de la commande ${seeded.reference}`));
    await pressAlert(page, "Connexion perdue", "OK");
    await hold.settled();
    await suite.link.settled();
    // The other store's list holds nothing of Analakely's.
    assert.equal(await page.getByTestId(`order-card-${seeded.reference}`).count(), 0);

    await shown(page, "Analakely").click();
    await card.waitFor({ timeout: TIMEOUT });
    await card.click();
    await sheet.waitFor({ timeout: TIMEOUT });
    const toggle = sheet.getByTestId("order-pay-toggle");
    if ((await toggle.textContent()).includes("Non payée")) {
      // Pressed again: the till reads back what its own press recorded, and sends nothing.
      await toggle.click();
      const told = await alertText(page, "Encaissement enregistré");
      assert.match(told, new RegExp(`Encaissement de ${seeded.reference} enregistré`));
      await pressAlert(page, "Encaissement enregistré", "OK");
    }
    await sheet.getByText("✓ Payée", { exact: false }).first().waitFor({ timeout: TIMEOUT });
    assert.equal(await page.getByText("entre-temps", { exact: false }).count(), 0);
    await suite.link.settled();

    const stored = await api(DEMO.admin, "GET", `/orders/${encodeURIComponent(seeded.id)}`);
    assert.equal(stored.paymentStatus, "PAID");
    assert.equal(stored.paymentMethod, "CARD");
    assert.equal(hold.count, 1, "the payment went once");
    await finish();
  });
});
