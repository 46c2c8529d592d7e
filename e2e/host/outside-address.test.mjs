// Outside addresses in the real window: the loyalty list's "SMS" hands its "sms:" address to the
// desktop's default application for it (here a handler registered in the window's private data
// folder, which writes the address it was given, and its environment, to files); with no
// application for it, the cashier is told so. A link to a "tel:" or "sms:" address without a
// target goes the same way and the till stays. The application gets the environment the host
// was started with, without the variables the host sets for its own drawing.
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

/**
 * A profile whose data folder registers a handler (a shell script) for "sms:" and "tel:"
 * addresses, which writes the address to `marker` and its environment to `marker`.env.
 */
function profileWithSmsHandler(home, marker) {
  const applications = path.join(home, "data", "applications");
  mkdirSync(applications, { recursive: true });
  const script = path.join(home, "sms-handler.sh");
  writeFileSync(script, `#!/bin/sh\nenv > '${marker}.env'\nprintf '%s' "$1" > '${marker}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    path.join(applications, "brunora-test-sms.desktop"),
    `[Desktop Entry]\nType=Application\nName=Messages de test\nExec=${script} %u\nMimeType=x-scheme-handler/sms;x-scheme-handler/tel;\nNoDisplay=true\n`,
  );
  const config = path.join(home, "config");
  mkdirSync(config, { recursive: true });
  writeFileSync(
    path.join(config, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/sms=brunora-test-sms.desktop\nx-scheme-handler/tel=brunora-test-sms.desktop\n",
  );
}

const DRAWING_VARIABLES = ["GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE"];
// Given to the host at its start: the application sees it.
const STARTED_WITH = { BRUNORA_TEST_STARTED_WITH: "oui" };

/** The variables the handler was started with. */
function handlerEnvironment(marker) {
  const entries = readFileSync(`${marker}.env`, "utf8").split("\n").filter(Boolean);
  return new Map(
    entries.map((entry) => [entry.slice(0, entry.indexOf("=")), entry.slice(entry.indexOf("=") + 1)]),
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

  /**
   * The host on a fresh profile, with the test's handler unless told otherwise; answers the file
   * the handler writes. The window of the test before is closed even when that test failed.
   */
  async function startOnFreshProfile({ handler = true } = {}) {
    await host?.stop();
    host = undefined;
    if (home) await removeFolder(home);
    home = mkdtempSync(path.join(tmpdir(), "brunora-outside-"));
    const marker = path.join(home, "opened.txt");
    if (handler) profileWithSmsHandler(home, marker);
    host = await launchHost({
      binary: e2eHostBinary,
      profile: home,
      env: { XDG_CONFIG_HOME: path.join(home, "config"), ...STARTED_WITH },
    });
    return marker;
  }

  test("the card's SMS opens the desktop's handler for sms: with the welcome message", async () => {
    const marker = await startOnFreshProfile();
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
    const environment = handlerEnvironment(marker);
    assert.equal(environment.get("BRUNORA_TEST_STARTED_WITH"), "oui");
    assert.deepEqual(
      DRAWING_VARIABLES.filter((name) => environment.has(name)),
      [],
      "the host's drawing variables stay the host's",
    );
  });

  test("a tel: or sms: link without a target opens the handler and the till stays", async () => {
    const marker = await startOnFreshProfile();
    const { driver } = host;
    await shownElement(driver, byTestId("login-email"), "the sign-in");
    const page = await driver.getCurrentUrl();
    for (const address of ["tel:+261340000001", "sms:+261340000001?body=Bonjour"]) {
      await removeFolder(marker);
      await driver.executeScript(
        `const link = document.createElement("a");
         link.href = arguments[0];
         link.textContent = "Appeler";
         document.body.append(link);
         link.click();
         link.remove();`,
        address,
      );
      const opened = await waitFor(() => existsSync(marker) && readFileSync(marker, "utf8"), {
        timeout: TIMEOUT,
        what: `the handler to be given ${address}`,
      });
      assert.equal(opened, address);
      assert.equal(await driver.getCurrentUrl(), page, "the till's page stays");
      await shownElement(driver, byTestId("login-email"), "the sign-in, still there");
      assert.deepEqual(
        DRAWING_VARIABLES.filter((name) => handlerEnvironment(marker).has(name)),
        [],
      );
    }
  });

  test("with no application for sms:, the cashier is told", async () => {
    await host?.stop();
    host = undefined;
    await backend.reset("demo");
    await startOnFreshProfile({ handler: false });
    await pressSmsOnTheDemoCard(host.driver);
    await shownElement(host.driver, byText(OPEN_FAILED), "the failure alert");
    assert.match(host.stderr(), /no application could open an outside address/);
    assert.doesNotMatch(host.stderr(), /Rakoto|\+261340000001/, "the address stays out of the log");
  });
});
