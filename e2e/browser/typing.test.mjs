// Formatted fields under load in Chromium against the local back-end: the loyalty screen's phone
// field and card code, and the checkout's card code, typed key by key while the page is kept busy
// (a slowed processor and a script that holds the main thread), then the next field clicked. Every
// key must end in the field it was typed in.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { DEMO, startBackend } from "../support/backend.mjs";
import { openInterface } from "../support/browser.mjs";
import { signInToTab } from "../support/session.mjs";

const TIMEOUT = 20_000;

let backend;
let ui;

const shown = (page, text) => page.getByText(text, { exact: true }).filter({ visible: true });

/**
 * Runs `steps` on a busy page: the processor slowed four times, and every 20 ms a task that holds
 * the main thread for 15 ms, so keys and clicks queue behind rendering.
 */
async function whileBusy(page, steps) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
  await page.evaluate(() => {
    window.__busy = setInterval(() => {
      const end = performance.now() + 15;
      while (performance.now() < end) {
        // hold the thread
      }
    }, 20);
  });
  try {
    await steps();
  } finally {
    await page.evaluate(() => clearInterval(window.__busy));
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    await cdp.detach();
  }
}

/** Clicks the field, types `text` at 30 ms a key. */
async function typeInto(field, text) {
  await field.click();
  await field.pressSequentially(text, { delay: 30 });
}

/** Moves the caret `back` characters to the left and types `text` there, at 30 ms a key. */
async function typeInside(field, back, text) {
  for (let i = 0; i < back; i++) await field.press("ArrowLeft", { delay: 30 });
  await field.pressSequentially(text, { delay: 30 });
}

describe("formatted fields keep every key on a busy page", () => {
  before(async () => {
    backend = await startBackend();
    ui = await openInterface();
  });

  after(async () => {
    await ui?.close();
    await backend?.stop();
  });

  it("the loyalty screen's phone field and card code", async () => {
    const { page } = ui;
    await backend.reset("demo");
    await signInToTab(page, ui.url, DEMO.staff);
    await page.getByTestId("more-tile-loyalty").click();
    await shown(page, "Créer une carte").waitFor({ timeout: TIMEOUT });
    const phone = page.getByTestId("new-card-phone");
    const amount = page.getByTestId("new-card-amount");
    const note = page.getByTestId("new-card-note");

    await whileBusy(page, async () => {
      await typeInto(phone, "341234567");
      // Two digits typed between the "5" and the "6" of "34 12 34 56 7" stay there, in order.
      await typeInside(phone, 3, "00");
      await typeInto(amount, "15000");
      await typeInto(note, "Menu");
      assert.equal(await phone.inputValue(), "34 12 34 50 06 7");
      assert.equal(await amount.inputValue(), "15000");
      assert.equal(await note.inputValue(), "Menu");

      await page.getByTestId("loyalty-tab-achat").click();
      const search = page.getByTestId("purchase-search");
      await typeInto(search, "KR-DEMO001");
      await page.getByText("Rechercher", { exact: true }).filter({ visible: true }).click();
      assert.equal(await search.inputValue(), "KR-DEMO001");
      await page
        .getByTestId("card-summary")
        .getByText("KR-DEMO001", { exact: true })
        .waitFor({ timeout: TIMEOUT });
    });
  });

  it("the checkout's card code, upper-cased as it is typed", async () => {
    const { page } = ui;
    await backend.reset("demo");
    await signInToTab(page, ui.url, DEMO.staff, { tab: "POSTab" });
    await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });
    await page.getByLabel("Fond de caisse initial (Ar)").filter({ visible: true }).fill("50000");
    await shown(page, "Ouvrir la caisse").click();
    await page.getByRole("button", { name: /^Coca 33 cl \d/ }).click();
    await page.getByTestId("cart-checkout").click();
    const sheet = page.getByTestId("checkout");
    await sheet.waitFor({ timeout: TIMEOUT });
    const phone = sheet.getByLabel("Téléphone client");
    const card = sheet.getByLabel("Carte fidélité");
    const name = sheet.getByLabel("Nom client (optionnel)");

    await whileBusy(page, async () => {
      await typeInto(phone, "0341122233");
      await typeInto(card, "kr-demo");
      await typeInside(card, 2, "xy");
      await typeInto(name, "Rivo");
      assert.equal(await phone.inputValue(), "0341122233");
      assert.equal(await card.inputValue(), "KR-DEXYMO");
      assert.equal(await name.inputValue(), "Rivo");
    });
  });
});
