// Outside addresses in the real window: the loyalty list's "SMS" hands its "sms:" address to the
// desktop's default application for it (here a handler registered in the window's private data
// folder, which writes the address it was given to a file); with no application for it, the
// cashier is told so.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { DEMO, startBackend } from "../support/backend.mjs";
import {
  byTestId,
  byText,
  e2eHostBinary,
  launchHost,
  removeFolder,
  shownElement,
  waitFor,
} from "./support.mjs";

const TIMEOUT = 20_000;
const OPEN_FAILED = "Impossible d'ouvrir l'application demandée.";

/** A profile whose data folder registers `handler` (a shell script) for "sms:" addresses. */
function profileWithSmsHandler(home, marker) {
  const applications = path.join(home, "data", "applications");
  mkdirSync(applications, { recursive: true });
  const script = path.join(home, "sms-handler.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s' "$1" > '${marker}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    path.join(applications, "brunora-test-sms.desktop"),
    `[Desktop Entry]\nType=Application\nName=Messages de test\nExec=${script} %u\nMimeType=x-scheme-handler/sms;\nNoDisplay=true\n`,
  );
  const config = path.join(home, "config");
  mkdirSync(config, { recursive: true });
  writeFileSync(
    path.join(config, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/sms=brunora-test-sms.desktop\n",
  );
}

/** Signs the cashier in, opens the loyalty desk's card list and presses "SMS" on the demo card. */
async function pressSmsOnTheDemoCard(driver) {
  await (await shownElement(driver, byTestId("login-organization"), "the sign-in")).sendKeys(
    DEMO.organization,
  );
  await (await shownElement(driver, byTestId("login-email"), "the e-mail field")).sendKeys(DEMO.staff.email);
  await (await shownElement(driver, byTestId("login-password"), "the password field")).sendKeys(
    DEMO.staff.password,
  );
  await (await shownElement(driver, byTestId("login-submit"), "the sign-in button")).click();
  await (await shownElement(driver, byText("Analakely"), "the store list")).click();
  await (await shownElement(driver, byTestId("tab-MoreTab"), "the more tab")).click();
  await (await shownElement(driver, byTestId("more-tile-loyalty"), "the loyalty tile")).click();
  await (await shownElement(driver, byTestId("loyalty-tab-cartes"), "the card list tab")).click();
  // The card's send buttons sit beside the part that opens it, in the same row.
  const card = await shownElement(driver, byTestId("card-row-KR-DEMO001"), "the demo card");
  const row = await card.findElement(By.xpath(".."));
  await (await shownElement(row, byText("SMS"), "the card's SMS button")).click();
}

describe("outside addresses in the host window", {
  timeout: 240_000,
  skip: existsSync(e2eHostBinary) ? false : "no host built with the end-to-end interface (scripts/test.sh)",
}, () => {
  let backend;
  let home;
  let host;

  before(async () => {
    backend = await startBackend();
  });

  after(async () => {
    await host?.stop();
    await backend?.stop();
    if (home) await removeFolder(home);
  });

  test("the card's SMS opens the desktop's handler for sms: with the welcome message", async () => {
    home = mkdtempSync(path.join(tmpdir(), "brunora-outside-"));
    const marker = path.join(home, "opened.txt");
    profileWithSmsHandler(home, marker);
    host = await launchHost({
      binary: e2eHostBinary,
      profile: home,
      env: { XDG_CONFIG_HOME: path.join(home, "config") },
    });
    await pressSmsOnTheDemoCard(host.driver);

    const address = await waitFor(() => existsSync(marker) && readFileSync(marker, "utf8"), {
      timeout: TIMEOUT,
      what: "the handler to be given the address",
    });
    const [, phone, body] = address.match(/^sms:([^?]*)\?body=(.*)$/) ?? [];
    assert.equal(phone, "+261340000001");
    const message = decodeURIComponent(body);
    assert.match(message, /^Bonjour Rakoto Jean ! 🥞\n/);
    assert.match(message, /\nCode : KR-DEMO001\n/);
    const alerts = await host.driver.findElements(byText(OPEN_FAILED));
    assert.equal(alerts.length, 0, "no failure is shown");
    assert.doesNotMatch(host.stderr(), /Rakoto|\+261340000001/, "the address stays out of the log");
    await host.stop();
    host = undefined;
  });

  test("with no application for sms:, the cashier is told", async () => {
    // The window of the test before is closed even when that test failed half-way.
    await host?.stop();
    host = undefined;
    await backend.reset("demo");
    await removeFolder(home);
    home = mkdtempSync(path.join(tmpdir(), "brunora-outside-"));
    host = await launchHost({
      binary: e2eHostBinary,
      profile: home,
      env: { XDG_CONFIG_HOME: path.join(home, "config") },
    });
    await pressSmsOnTheDemoCard(host.driver);
    await shownElement(host.driver, byText(OPEN_FAILED), "the failure alert");
    assert.match(host.stderr(), /no application could open an outside address/);
    assert.doesNotMatch(host.stderr(), /Rakoto|\+261340000001/, "the address stays out of the log");
  });
});
