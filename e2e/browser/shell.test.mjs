// The built interface starts in Chromium with its fonts, and keeps the language choice over a reload.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { openInterface } from "../support/browser.mjs";

const FAMILIES = [
  "spaceGroteskLight",
  "spaceGroteskRegular",
  "spaceGroteskMedium",
  "spaceGroteskSemiBold",
  "spaceGroteskBold",
];

/** Waits until the interface has drawn something inside its root element. */
async function waitForInterface(page) {
  await page.waitForFunction(
    () => (document.getElementById("root")?.textContent ?? "").trim().length > 0,
    null,
    {
      timeout: 20_000,
    },
  );
}

describe("interface shell", () => {
  let ui;
  const pageErrors = [];

  before(async () => {
    ui = await openInterface();
    ui.page.on("pageerror", (error) => pageErrors.push(error));
  });

  after(async () => {
    await ui?.close();
  });

  it("starts with the page title, icon and the five Space Grotesk faces", async () => {
    const { page, url } = ui;
    await page.goto(url);
    await waitForInterface(page);
    assert.equal(await page.title(), "Brunora");

    const fonts = await page.evaluate(async (families) => {
      await document.fonts.ready;
      return families.map((family) => ({ family, loaded: document.fonts.check(`16px ${family}`) }));
    }, FAMILIES);
    assert.deepEqual(
      fonts,
      FAMILIES.map((family) => ({ family, loaded: true })),
    );

    const icon = await page.evaluate(async () => {
      const answer = await fetch("/favicon.ico");
      const bytes = new Uint8Array(await answer.arrayBuffer());
      return { status: answer.status, head: [...bytes.slice(0, 4)] };
    });
    assert.deepEqual(icon, { status: 200, head: [0, 0, 1, 0] });
    assert.deepEqual(pageErrors, []);
  });

  it("keeps the language chosen in storage over a reload", async () => {
    const { page, url } = ui;
    await page.goto(url);
    await waitForInterface(page);
    // Chromium here prefers English and nothing is stored yet.
    assert.equal(await page.evaluate(() => localStorage.getItem("ignite.languageTag")), null);
    assert.equal(await page.evaluate(() => document.documentElement.lang), "en");

    await page.evaluate(() => localStorage.setItem("ignite.languageTag", "fr"));
    await page.reload();
    await waitForInterface(page);
    await page.waitForFunction(() => document.documentElement.lang === "fr", null, { timeout: 10_000 });
    assert.equal(await page.evaluate(() => localStorage.getItem("ignite.languageTag")), "fr");
    assert.deepEqual(pageErrors, []);
  });
});
