// Fast typing in the real window: keys come from the display (XTest), as a quick cashier or a
// keyboard-wedge card scanner types them, and a click on the next field follows the last key at
// once, then more typing there. Every key lands in the field it was typed in, at every speed,
// with the processor as loaded as a CI machine's two cores.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { DEMO, startBackend } from "../support/backend.mjs";
import {
  byTestId,
  byText,
  centreOf,
  e2eHostBinary,
  findWindow,
  launchHost,
  loadTwoProcessors,
  shownElement,
  throughDisplay,
  waitFor,
} from "./support.mjs";

const SPEEDS = [12, 40, 60]; // milliseconds a key
const byLabel = (label) => By.css(`[aria-label="${label}"]`);
const asTyped = (value) => value;

// The fields: where, what is typed there, and how its shown value reads (the phone shows its
// digits by pairs).
const FIELD = {
  email: { name: "the sign-in e-mail", at: byTestId("login-email"), text: DEMO.staff.email, read: asTyped },
  password: { name: "the password", at: byTestId("login-password"), text: "Caisse#2026", read: asTyped },
  name: { name: "a plain name", at: byTestId("new-card-name"), text: "Rakoto Jean", read: asTyped },
  phone: {
    name: "the loyalty phone",
    at: byTestId("new-card-phone"),
    text: "341234567",
    read: (value) => value.replace(/ /g, ""),
  },
  amount: { name: "the first purchase", at: byTestId("new-card-amount"), text: "15000", read: asTyped },
  cardCode: { name: "the card code", at: byLabel("Carte fidélité"), text: "KR-DEMO001", read: asTyped },
  customer: {
    name: "the customer's name",
    at: byLabel("Nom client (optionnel)"),
    text: "Rakoto",
    read: asTyped,
  },
};
// [screen, field, next field]
const ROWS = [
  ["sign-in", FIELD.email, FIELD.password],
  ["checkout", FIELD.cardCode, FIELD.customer],
  ["new card", FIELD.name, FIELD.phone],
  ["new card", FIELD.phone, FIELD.amount],
];

async function readField(driver, field) {
  const element = await shownElement(driver, field.at, field.name);
  return field.read(await driver.executeScript("return arguments[0].value", element));
}

// Through the page's own key handling: a controlled field that is only set to "" keeps its text.
async function clear(driver, locator) {
  const element = await shownElement(driver, locator, "a field");
  await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', element);
  await element.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  await waitFor(async () => (await driver.executeScript("return arguments[0].value", element)) === "", {
    what: "the field to be empty",
  });
}

describe("fast typing from the display in the host window", {
  timeout: 360_000,
  skip: existsSync(e2eHostBinary) ? false : "no host built with the end-to-end interface (scripts/test.sh)",
}, () => {
  let backend;
  let host;
  let window;
  let unload;

  before(async () => {
    backend = await startBackend();
    host = await launchHost({ binary: e2eHostBinary });
    window = await waitFor(() => findWindow(), { what: "the host window" });
    await shownElement(host.driver, byTestId("login-email"), "the sign-in");
    unload = loadTwoProcessors(host.pid);
  });

  after(async () => {
    await unload?.();
    await host?.stop();
    await backend?.stop();
  });

  /** Opens the screen of the next rows, from the one before. */
  const open = {
    "sign-in": async () => {},
    checkout: async (driver) => {
      await (await shownElement(driver, byTestId("login-organization"), "the organisation")).sendKeys(
        DEMO.organization,
      );
      await clear(driver, byTestId("login-email"));
      await (await shownElement(driver, byTestId("login-email"), "the e-mail")).sendKeys(DEMO.staff.email);
      await clear(driver, byTestId("login-password"));
      await (await shownElement(driver, byTestId("login-password"), "the password")).sendKeys(
        DEMO.staff.password,
      );
      await (await shownElement(driver, byTestId("login-submit"), "the sign-in button")).click();
      await (await shownElement(driver, byText("Analakely"), "the store list")).click();
      await (await shownElement(driver, byTestId("tab-POSTab"), "the till tab")).click();
      await shownElement(driver, byText("Ouverture de caisse"), "the shift opening");
      await (await shownElement(driver, byLabel("Fond de caisse initial (Ar)"), "the float")).sendKeys(
        "50000",
      );
      await (await shownElement(driver, byText("Ouvrir la caisse"), "the opening button")).click();
      await (await shownElement(driver, byText("Coca 33 cl"), "the menu")).click();
      await (await shownElement(driver, byTestId("cart-checkout"), "the checkout button")).click();
    },
    "new card": async (driver) => {
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitFor(async () => (await driver.findElements(byTestId("checkout"))).length === 0, {
        what: "the checkout to close",
      });
      await (await shownElement(driver, byTestId("tab-MoreTab"), "the more tab")).click();
      await (await shownElement(driver, byTestId("more-tile-loyalty"), "the loyalty tile")).click();
      await (await shownElement(driver, byTestId("loyalty-tab-nouvelle"), "the new card tab")).click();
    },
  };

  let screen = "sign-in";
  for (const [onScreen, field, next] of ROWS) {
    for (const speed of SPEEDS) {
      test(`${field.name} at ${speed} ms a key, a click on ${next.name} at once and typing there`, async () => {
        const { driver } = host;
        if (screen !== onScreen) {
          await open[onScreen](driver);
          screen = onScreen;
        }
        await clear(driver, field.at);
        await clear(driver, next.at);
        const from = await centreOf(driver, await shownElement(driver, field.at, field.name));
        const to = await centreOf(driver, await shownElement(driver, next.at, next.name));
        await throughDisplay(window.id, [
          ["click", ...from],
          ["type", speed, field.text],
          ["click", ...to],
          ["type", speed, next.text],
        ]);
        const expected = [field.text, next.text];
        const read = async () => [await readField(driver, field), await readField(driver, next)];
        const values = await waitFor(
          async () => {
            const seen = await read();
            return seen.join("") === expected.join("") ? seen : null;
          },
          { timeout: 10_000, what: "every key to reach its field" },
        ).catch(read);
        assert.deepEqual(values, expected);
      });
    }
  }
});
