// The update gate in the real host window, with the local back-end as the download portal: a newer
// version in the manifest covers the sign-in screen, and the gate's button hands the installer's
// address to the user's browser (a fake browser, made the desktop's default handler of web
// addresses in the host's own profile, writes down what it is given); the running version itself
// shows no gate.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { startBackend } from "../support/backend.mjs";
import { e2eHostBinary, launchHost, sleep, waitFor } from "./support.mjs";

const TIMEOUT = 20_000;
const byTestId = (id) => By.css(`[data-testid="${id}"]`);

/**
 * Whether an element the locator finds is on screen. A search that meets the page being loaded
 * again (after a refresh) finds nothing yet, and is asked again.
 */
async function isShown(driver, locator) {
  const found = await driver.findElements(locator).catch(() => []);
  for (const element of found) {
    if (await element.isDisplayed().catch(() => false)) return element;
  }
  return null;
}

const shown = (driver, locator, what) => waitFor(() => isShown(driver, locator), { timeout: TIMEOUT, what });

/**
 * A profile whose desktop settings send http and https addresses to a script that appends each
 * address it is given to `opened.txt`.
 */
async function profileWithFakeBrowser() {
  const profile = await mkdtemp(join(tmpdir(), "brunora-gate-"));
  const opened = join(profile, "opened.txt");
  const script = join(profile, "fake-browser");
  await writeFile(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  await chmod(script, 0o755);
  await mkdir(join(profile, "data/applications"), { recursive: true });
  await writeFile(
    join(profile, "data/applications/fake-browser.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Fake browser",
      `Exec=${script} %u`,
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;",
      "",
    ].join("\n"),
  );
  await mkdir(join(profile, "config"), { recursive: true });
  await writeFile(
    join(profile, "config/mimeapps.list"),
    [
      "[Default Applications]",
      "x-scheme-handler/http=fake-browser.desktop",
      "x-scheme-handler/https=fake-browser.desktop",
      "",
    ].join("\n"),
  );
  const read = () =>
    readFile(opened, "utf8").then(
      (text) => text.split("\n").filter(Boolean),
      () => [],
    );
  return { profile, config: join(profile, "config"), opened: read };
}

/** Once the page has the manifest's answer, React needs a moment to draw what it decided. */
async function manifestRead(driver) {
  await waitFor(
    () =>
      driver.executeScript(
        `return performance.getEntriesByType("resource").some((e) => e.name.endsWith("/downloads/manifest.json"));`,
      ),
    { timeout: TIMEOUT, what: "the manifest's answer" },
  );
  await sleep(500);
}

describe("update gate in the host window", {
  timeout: 120_000,
  skip: existsSync(e2eHostBinary) ? false : "no host built with the end-to-end interface (scripts/test.sh)",
}, () => {
  let backend;
  let host;
  let fake;

  before(async () => {
    backend = await startBackend();
    await backend.reset("demo");
    fake = await profileWithFakeBrowser();
  });

  after(async () => {
    await host?.stop();
    await backend?.stop();
    if (fake) await rm(fake.profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
  });

  test("a newer version covers the sign-in screen and its button opens the installer in the browser", async () => {
    host = await launchHost({
      binary: e2eHostBinary,
      profile: fake.profile,
      env: { XDG_CONFIG_HOME: fake.config },
    });
    const { driver } = host;
    const running = await host.invoke("plugin:app|version");
    assert.equal(running.ok, true, "the host tells its version");
    const [major, minor, patch] = running.value.split(".").map(Number);
    const newer = `${major}.${minor}.${patch + 1}`;
    await backend.control("PUT", "/__test/manifest", {
      manifest: { exe: { version: newer, filename: `Brunora Setup ${newer}.exe` } },
    });
    await driver.navigate().refresh();

    const text = await (await shown(driver, byTestId("update-gate"), "the update gate")).getText();
    assert.match(text, /Mise à jour disponible/);
    assert.ok(text.includes(`(${newer})`), "the gate names the new version");
    // The sign-in screen is underneath, out of reach: what lies at its button's place is the gate.
    const covered = await driver.executeScript(`
      const box = document.querySelector('[data-testid="login-submit"]').getBoundingClientRect();
      const top = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      return top !== null && top.closest('[data-testid="update-gate"]') !== null;`);
    assert.equal(covered, true, "the gate covers the sign-in button");

    await (await shown(driver, byTestId("update-gate-download"), "the download button")).click();
    const opened = await waitFor(async () => (await fake.opened()).length > 0 && fake.opened(), {
      timeout: TIMEOUT,
      what: "the browser to be handed the address",
    }).catch((error) => {
      throw new Error(`${error.message}\nhost stderr:\n${host.stderr()}`);
    });
    assert.deepEqual(opened, [`${backend.base}/downloads/Brunora%20Setup%20${newer}.exe`]);
    // The page stays the till's and the gate stays up.
    assert.match(await driver.getCurrentUrl(), /^brunora:\/\/localhost\//);
    assert.ok(await isShown(driver, byTestId("update-gate")), "the gate stays");

    // The running version itself: no gate, the sign-in screen answers.
    await backend.control("PUT", "/__test/manifest", {
      manifest: { exe: { version: running.value, filename: "Brunora Setup.exe" } },
    });
    await driver.navigate().refresh();
    await shown(driver, byTestId("login-submit"), "the sign-in screen");
    await manifestRead(driver);
    assert.equal(await isShown(driver, byTestId("update-gate")), null);
    assert.equal((await fake.opened()).length, 1, "nothing else was opened");
  });
});
