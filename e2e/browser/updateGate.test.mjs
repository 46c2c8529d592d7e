// The update gate in Chromium with a stand-in host (presence flag and version command) and the local
// back-end as the download portal: a newer manifest covers the sign-in screen and its button hands
// the installer's address to the browser; an equal version shows nothing; a plain browser never asks.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { describe, it } from "node:test";
import { browserSuite } from "../support/suite.mjs";

const suite = browserSuite({ perTest: true });
const TIMEOUT = 20_000;
const SHOTS = process.env.E2E_SCREENSHOTS;

/** A page that believes it runs in the desktop host at version 0.1.0 and records what it opens. */
async function asHost(page) {
  await page.addInitScript(() => {
    globalThis.__BRUNORA_HOST__ = true;
    globalThis.__BRUNORA_INTERNALS__ = {
      invoke: async (command) => {
        if (command === "plugin:app|version") return "0.1.0";
        throw `Command ${command} not found`;
      },
    };
    globalThis.__opened = [];
    window.open = (url) => {
      globalThis.__opened.push(url);
      return null;
    };
  });
}

const manifestRequests = (page) => {
  const seen = [];
  page.on("request", (r) => {
    if (r.url().endsWith("/downloads/manifest.json")) seen.push(r.url());
  });
  return seen;
};

describe("update gate", () => {
  it("a newer version covers the sign-in screen; the button opens the installer's address", async () => {
    await suite.backend.control("PUT", "/__test/manifest", {
      manifest: { exe: { version: "0.1.1", filename: "Brunora Setup 0.1.1.exe" } },
    });
    const { page } = suite.ui;
    await asHost(page);
    await page.goto(suite.ui.url);
    await page.getByTestId("update-gate").waitFor({ timeout: TIMEOUT });
    await page.getByText("Mise à jour disponible").waitFor();
    if (SHOTS) {
      mkdirSync(SHOTS, { recursive: true });
      await page.waitForTimeout(800);
      await page.screenshot({ path: `${SHOTS}/update-gate.png` });
    }
    await page.getByTestId("update-gate-download").click();
    const opened = await page.evaluate(() => globalThis.__opened);
    assert.deepEqual(opened, [`${suite.backend.base}/downloads/Brunora%20Setup%200.1.1.exe`]);
    // The gate stays after the press.
    assert.equal(await page.getByTestId("update-gate").isVisible(), true);
  });

  it("an equal version shows no gate", async () => {
    await suite.backend.control("PUT", "/__test/manifest", {
      manifest: { exe: { version: "0.1.0", filename: "a.exe" } },
    });
    const { page } = suite.ui;
    const seen = manifestRequests(page);
    await asHost(page);
    await page.goto(suite.ui.url);
    await page.getByTestId("login-submit").waitFor({ timeout: TIMEOUT });
    const deadline = Date.now() + TIMEOUT;
    while (seen.length === 0 && Date.now() < deadline) await new Promise((ok) => setTimeout(ok, 100));
    assert.equal(seen.length, 1, "the manifest was asked once");
    await page.waitForTimeout(500);
    assert.equal(await page.getByTestId("update-gate").count(), 0);
  });

  it("a plain browser never fetches the manifest", async () => {
    await suite.backend.control("PUT", "/__test/manifest", {
      manifest: { exe: { version: "9.0.0", filename: "a.exe" } },
    });
    const { page } = suite.ui;
    const seen = manifestRequests(page);
    await page.goto(suite.ui.url);
    await page.getByTestId("login-submit").waitFor({ timeout: TIMEOUT });
    await page.waitForTimeout(1000);
    assert.deepEqual(seen, []);
    assert.equal(await page.getByTestId("update-gate").count(), 0);
  });
});
