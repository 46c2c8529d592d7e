// The built interface starts in Chromium with its fonts, shows the sign-in drawn at build time
// until its first script has drawn the live one, and keeps the language choice over a reload.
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

/**
 * Waits until the live interface has drawn in its root: its screens carry test ids, the start-up
 * drawing of the entry document none.
 */
async function waitForInterface(page) {
  await page.waitForFunction(() => document.querySelector("#root [data-testid]") !== null, null, {
    timeout: 20_000,
  });
}

// The first script: held back, the page shows what the entry document draws on its own.
const FIRST_SCRIPT = /\/assets\/index-[^/]*\.js$/;

/** The root's tree as text: tags, attributes and style declarations sorted, texts; ids left out. */
function rootOutline(page) {
  return page.evaluate(() => {
    const skipped = new Set(["style", "inert", "id", "for", "aria-labelledby", "data-testid", "autofocus"]);
    const outline = (node) => {
      if (node.nodeType === Node.TEXT_NODE) return node.nodeValue;
      if (node.nodeType !== Node.ELEMENT_NODE) return "";
      const attributes = [...node.attributes]
        .filter((attribute) => !skipped.has(attribute.name))
        .map((attribute) => `${attribute.name}=${attribute.value}`)
        .sort();
      const style = [...node.style].map((name) => `${name}:${node.style.getPropertyValue(name)}`).sort();
      return `<${node.localName} ${attributes.join(" ")} {${style.join(";")}}>${[...node.childNodes].map(outline).join("")}</>`;
    };
    return outline(document.getElementById("root"));
  });
}

/** Opens the page with only `stored` in its storage and the first script held back. */
async function openWithoutFirstScript(page, url, stored = {}) {
  await page.goto(url);
  await waitForInterface(page);
  await page.evaluate((entries) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, stored);
  await page.route(FIRST_SCRIPT, (route) => route.abort());
  await page.reload();
}

/** What the root shows while the first script is held back. */
function drawing(page) {
  return page.evaluate(() => {
    const root = document.getElementById("root");
    return {
      text: root.textContent,
      inert: root.firstElementChild?.hasAttribute("inert") ?? null,
      ids: root.querySelectorAll("[data-testid], [id]").length,
      lang: document.documentElement.lang,
    };
  });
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

  it("shows the sign-in of the page's language before the first script has run, inert", async () => {
    const { page, url } = ui;
    await openWithoutFirstScript(page, url);
    try {
      const english = await drawing(page);
      assert.match(english.text, /connexion.*Password.*Open session/u);
      assert.deepEqual({ ...english, text: undefined }, { text: undefined, inert: true, ids: 0, lang: "en" });

      await page.evaluate(() => localStorage.setItem("ignite.languageTag", "fr"));
      await page.reload();
      const french = await drawing(page);
      assert.match(french.text, /connexion.*Mot de passe.*Open session/u);
      assert.equal(french.lang, "fr");

      // A stored session is restored to the signed-in screens: no sign-in is drawn before them.
      await page.evaluate(() => localStorage.setItem("AuthProvider.refreshToken", "stored"));
      await page.reload();
      assert.equal(await page.evaluate(() => document.getElementById("root").childNodes.length), 0);
    } finally {
      await page.unroute(FIRST_SCRIPT);
      await page.evaluate(() => localStorage.clear());
    }
  });

  it("replaces the drawing by the live sign-in in one step, drawn the same", async () => {
    const { page, url } = ui;
    // A till that has been signed out of keeps its organisation code, which both show.
    await openWithoutFirstScript(page, url, { "AuthProvider.organizationCode": "brunora-analakely" });
    const drawn = await rootOutline(page);
    await page.unroute(FIRST_SCRIPT);

    // Watches the root from the start of the page: once it shows something, it never shows nothing.
    await page.addInitScript(() => {
      window.__rootEmptied = false;
      let filled = false;
      new MutationObserver(() => {
        const root = document.getElementById("root");
        if (!root) return;
        if (root.textContent.trim() !== "") filled = true;
        else if (filled) window.__rootEmptied = true;
      }).observe(document, { childList: true, subtree: true, characterData: true });
    });
    await page.reload();
    await waitForInterface(page);
    assert.equal(await rootOutline(page), drawn);
    assert.equal(await page.evaluate(() => window.__rootEmptied), false);
    assert.equal(await page.getByText("Open session", { exact: true }).count(), 1);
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
