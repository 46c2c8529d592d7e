// Fast typing in the real window: keys come from the display (XTest), as a quick cashier or a
// keyboard-wedge card scanner types them, and a click on the next field follows the last key at
// once, then more typing there. Every key lands in the field it was typed in, at every speed,
// with the processor as loaded as a CI machine's two cores; a scanner's Enter in the checkout's
// card code looks the card up.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { startBackend } from "../support/backend.mjs";
import {
  byTestId,
  centreOf,
  e2eHostBinary,
  findWindow,
  launchHost,
  loadTwoProcessors,
  shownElement,
  throughDisplay,
  waitFor,
} from "./support.mjs";
import { clearField, FIELD, readField, SCREENS } from "./typed-fields.mjs";

const SPEEDS = [12, 40, 60]; // milliseconds a key
// [screen, field, next field], the screens in the order they open
const ROWS = [
  ["sign-in", FIELD.email, FIELD.password],
  ["checkout", FIELD.cardCode, FIELD.customer],
  ["new card", FIELD.name, FIELD.phone],
  ["new card", FIELD.phone, FIELD.amount],
];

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

  let screen = "sign-in";
  for (const [onScreen, field, next] of ROWS) {
    for (const speed of SPEEDS) {
      test(`${field.name} at ${speed} ms a key, a click on ${next.name} at once and typing there`, async () => {
        const { driver } = host;
        if (screen !== onScreen) {
          await SCREENS[onScreen](driver);
          screen = onScreen;
        }
        await clearField(driver, field);
        await clearField(driver, next);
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
        // Once every key has reached one field or the other, each must be in its own.
        const values = await waitFor(
          async () => {
            const seen = await read();
            return seen.join("") === expected.join("") ? seen : null;
          },
          { timeout: 10_000, what: "every key to reach a field" },
        ).catch(read);
        assert.deepEqual(values, expected);
      });
    }
    if (field === FIELD.cardCode) {
      test("a card scanner's code ending with Enter looks the card up", async () => {
        const { driver } = host;
        await clearField(driver, field);
        const at = await centreOf(driver, await shownElement(driver, field.at, field.name));
        await throughDisplay(window.id, [
          ["click", ...at],
          ["type", SPEEDS[0], `${field.text}\n`],
        ]);
        const found = await shownElement(driver, byTestId("loyalty-card-found"), "the card found");
        assert.match(await found.getText(), /Rakoto Jean/);
        assert.equal(await readField(driver, field), field.text);
      });
    }
  }
});
