// Formatted fields in Chromium against the local back-end: one caret table over every formatted
// field (typed at the end, in the middle, Delete and Backspace at an added character, a paste);
// and, under load, the loyalty screen's phone field and card code and the checkout's card code,
// typed key by key while the page is kept busy (a slowed processor and a script that holds the
// main thread), then the next field clicked. Every key must end in the field it was typed in.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { DEMO, startBackend } from "../support/backend.mjs";
import { openInterface } from "../support/browser.mjs";
import { openMoreTile, signInToTab } from "../support/session.mjs";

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

/** The cashier opens a shift, puts a drink in the cart and opens the checkout. */
async function openCheckout(page) {
  await backend.reset("demo");
  await signInToTab(page, ui.url, DEMO.staff, { tab: "POSTab" });
  await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });
  await page.getByLabel("Fond de caisse initial (Ar)").filter({ visible: true }).fill("50000");
  await shown(page, "Ouvrir la caisse").click();
  await page.getByRole("button", { name: /^Coca 33 cl \d/ }).click();
  await page.getByTestId("cart-checkout").click();
  const sheet = page.getByTestId("checkout");
  await sheet.waitFor({ timeout: TIMEOUT });
  return sheet;
}

/** Puts the field's caret at `at` (its focus first). */
async function caretAt(field, at) {
  await field.focus();
  await field.evaluate((input, place) => input.setSelectionRange(place, place), at);
}

/**
 * Counts, in `window.__textsReplaced`, the texts the page's script puts into inputs (React writes a
 * controlled input's text through the prototype's setter, read when the input is first drawn).
 */
function countReplacedTexts() {
  const own = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value");
  window.__textsReplaced = 0;
  Object.defineProperty(HTMLInputElement.prototype, "value", {
    ...own,
    set(text) {
      window.__textsReplaced++;
      own.set.call(this, text);
    },
  });
}

/**
 * One edit of the caret table: the field holds `start` (typed key by key from empty), the caret is
 * put at `at` (the end when null), then `keys` are pressed, `typed` typed or `pasted` put in at
 * once as a paste does; the field then shows `shown` with its caret at `caret`, its text edited in
 * place, never replaced by the page (each key types what the format shows: a blank, a capital).
 */
async function edit(field, row) {
  await field.fill("");
  await field.page().evaluate(() => {
    window.__textsReplaced = 0;
  });
  await field.pressSequentially(row.start, { delay: 10 });
  await caretAt(field, row.at ?? (await field.inputValue()).length);
  for (const key of row.keys ?? []) await field.press(key);
  if (row.typed) await field.pressSequentially(row.typed, { delay: 10 });
  if (row.pasted) await field.page().keyboard.insertText(row.pasted);
  assert.equal(await field.inputValue(), row.shown, `${row.name}: the text`);
  assert.equal(await field.page().evaluate(() => window.__textsReplaced), 0, `${row.name}: edited in place`);
  const caret = await field.evaluate((input) => input.selectionStart);
  assert.equal(caret, row.caret, `${row.name}: the caret`);
}

// Every formatted field, and a plain amount beside them: typed at the end, in the middle, Delete
// and Backspace at a character the format adds, a paste.
const PHONE = [
  { name: "phone, at the end", start: "341234567", typed: "8", shown: "34 12 34 56 78", caret: 14 },
  { name: "phone, in the middle", start: "341234567", at: 4, typed: "9", shown: "34 19 23 45 67", caret: 5 },
  {
    name: "phone, Delete before a blank",
    start: "341234567",
    at: 2,
    keys: ["Delete"],
    shown: "34 23 45 67",
    caret: 2,
  },
  {
    name: "phone, Backspace after a blank",
    start: "341234567",
    at: 3,
    keys: ["Backspace"],
    shown: "31 23 45 67",
    caret: 1,
  },
  {
    name: "phone, a pasted international number",
    start: "",
    pasted: "+33 6 12 34 56 78",
    shown: "61 23 45 67 8",
    caret: 13,
  },
];
const AMOUNT = [
  { name: "amount, in the middle", start: "15000", at: 2, typed: "5", shown: "155000", caret: 3 },
  { name: "amount, Backspace inside", start: "15 000", at: 3, keys: ["Backspace"], shown: "15000", caret: 2 },
];
const TIER_PRICE = [
  {
    name: "tier price, a separator in the middle",
    start: "15000",
    at: 2,
    typed: ",5",
    shown: "155000",
    caret: 3,
  },
  { name: "tier price, at the end", start: "15000", typed: "0", shown: "150000", caret: 6 },
  {
    name: "tier price, 22 digits pasted",
    start: "",
    pasted: "1234567890123456789012",
    shown: "1234567890123456789012",
    caret: 22,
  },
];
const TIER_HOURS = [
  { name: "tier hours, in the middle", start: "12", at: 1, typed: "0", shown: "102", caret: 2 },
  {
    name: "tier hours, Backspace at the start of a digit",
    start: "12",
    at: 1,
    keys: ["Backspace"],
    shown: "2",
    caret: 0,
  },
];
const CARD = [
  { name: "card code, in the middle", start: "kr-demo", at: 2, typed: "x", shown: "KRX-DEMO", caret: 3 },
  { name: "card code, Delete inside", start: "kr-demo", at: 3, keys: ["Delete"], shown: "KR-EMO", caret: 3 },
  { name: "card code, pasted", start: "", pasted: "kr-abc", shown: "KR-ABC", caret: 6 },
];

describe("formatted fields keep the caret where the key went and every key on a busy page", () => {
  before(async () => {
    backend = await startBackend();
    ui = await openInterface();
    await ui.page.addInitScript(countReplacedTexts);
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
    const sheet = await openCheckout(page);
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

  it("the loyalty card's phone and amount", async () => {
    const { page } = ui;
    await backend.reset("demo");
    await signInToTab(page, ui.url, DEMO.staff);
    await page.getByTestId("more-tile-loyalty").click();
    await shown(page, "Créer une carte").waitFor({ timeout: TIMEOUT });
    for (const row of PHONE) await edit(page.getByTestId("new-card-phone"), row);
    await page.getByTestId("new-card-phone-country").filter({ hasText: "+33" }).waitFor();
    for (const row of AMOUNT) await edit(page.getByTestId("new-card-amount"), row);
  });

  it("a table's tier hours and price", async () => {
    const { page } = ui;
    await backend.reset("demo");
    await openMoreTile(page, ui.url, DEMO.admin, "settings", "settings-screen");
    await page.getByText("Billard", { exact: true }).click();
    await page.getByTestId("table-new").click();
    for (const row of TIER_PRICE) await edit(page.getByTestId("tier-price-0"), row);
    for (const row of TIER_HOURS) await edit(page.getByTestId("tier-hours-0"), row);
  });

  it("the checkout's card code", async () => {
    const { page } = ui;
    const sheet = await openCheckout(page);
    for (const row of CARD) await edit(sheet.getByLabel("Carte fidélité"), row);
  });
});
