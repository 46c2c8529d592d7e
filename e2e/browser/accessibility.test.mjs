// The till as assistive technology and the keyboard meet it: axe-core's checks (every WCAG A and
// AA rule but colour contrast, whose colours are the design's) on the main screens and sheets, every
// one-of choice read from the accessibility tree as a radio of a named group, and a whole sale made
// with the keyboard alone.
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { after, before, beforeEach, describe, it } from "node:test";
import { DEMO, startBackend } from "../support/backend.mjs";
import { openInterface } from "../support/browser.mjs";
import { signInToTab } from "../support/session.mjs";

const TIMEOUT = 20_000;
const AXE_PATH = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

// What a control exposes: its role's allowed states, a dialog's name, a tab inside its list, no
// control inside another, no name where the role takes none, a bar's name, a field's label.
const RULES = [
  "aria-allowed-attr",
  "aria-dialog-name",
  "aria-required-parent",
  "nested-interactive",
  "aria-prohibited-attr",
  "aria-progressbar-name",
  "label",
];

/** A visited tab stays mounted while hidden: only what is on screen counts. */
const shown = (page, text, options = { exact: true }) =>
  page.getByText(text, options).filter({ visible: true });

const WCAG_A_AA = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22a", "wcag22aa"];

/**
 * axe-core's violations on the page as it is, one line per rule and node: every WCAG A and AA rule
 * but colour contrast, and RULES.
 */
async function violations(page) {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ path: AXE_PATH });
  return page.evaluate(
    async ({ rules, tags }) => {
      const lines = (result) =>
        result.violations.flatMap((v) =>
          v.nodes.map((n) => `${v.id}: ${n.target.join(" ")} — ${n.failureSummary}`),
        );
      const byTag = await window.axe.run(document, {
        runOnly: { type: "tag", values: tags },
        rules: { "color-contrast": { enabled: false } },
      });
      const byRule = await window.axe.run(document, { runOnly: { type: "rule", values: rules } });
      return [...new Set([...lines(byTag), ...lines(byRule)])];
    },
    { rules: RULES, tags: WCAG_A_AA },
  );
}

/**
 * The radios of the accessibility tree (what a screen reader is given) that are not inside a
 * radio group with a name; also the groups found, by name.
 */
async function radiosOutsideNamedGroups(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { nodes } = await cdp.send("Accessibility.getFullAXTree");
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const role = (n) => n?.role?.value;
    const name = (n) => (n?.name?.value ?? "").trim();
    const loose = [];
    const groups = new Set();
    for (const node of nodes) {
      if (role(node) !== "radio" || node.ignored) continue;
      let parent = byId.get(node.parentId);
      while (parent && role(parent) !== "radiogroup") parent = byId.get(parent.parentId);
      if (parent && name(parent)) groups.add(name(parent));
      else loose.push(name(node) || "(a radio without a name)");
    }
    return { loose, groups: [...groups] };
  } finally {
    await cdp.detach();
  }
}

/** axe-core finds nothing on `state`, and each one-of choice shown is a radio of a named group. */
async function assertClean(page, state, { groups = [] } = {}) {
  assert.deepEqual(await violations(page), [], `axe violations on ${state}`);
  const tree = await radiosOutsideNamedGroups(page);
  assert.deepEqual(tree.loose, [], `radios outside a named radio group on ${state}`);
  for (const group of groups)
    assert.ok(tree.groups.includes(group), `the radio group "${group}" on ${state}`);
}

/** What has the keyboard's focus: its role, name (label or text) and whether it is the page's body. */
const focused = (page) =>
  page.evaluate(() => {
    const node = document.activeElement;
    return {
      body: !node || node === document.body,
      role: node?.getAttribute("role") ?? node?.tagName.toLowerCase() ?? "",
      name:
        node?.getAttribute("aria-label") ||
        document.getElementById(node?.getAttribute("aria-labelledby") ?? "")?.textContent?.trim() ||
        node?.textContent?.trim() ||
        "",
      testId: node?.getAttribute("data-testid") ?? "",
    };
  });

/** Presses Tab (or Shift+Tab) until the focus is on what `matches` accepts. */
async function tabTo(page, matches, { back = false, limit = 60 } = {}) {
  for (let i = 0; i < limit; i++) {
    await page.keyboard.press(back ? "Shift+Tab" : "Tab");
    const now = await focused(page);
    if (matches(now)) return now;
  }
  throw new Error("the focus never reached the control looked for");
}

/** Waits until the focus has landed on what `matches` accepts (it moves after a drawing). */
async function focusLandsOn(page, matches, what) {
  const deadline = Date.now() + TIMEOUT;
  let last;
  while (Date.now() < deadline) {
    last = await focused(page);
    if (matches(last)) return;
    await page.waitForTimeout(100);
  }
  assert.fail(`the focus is on ${JSON.stringify(last)}, not on ${what}`);
}

let backend;
let ui;

describe("accessibility", () => {
  before(async () => {
    backend = await startBackend();
  });

  beforeEach(async () => {
    await ui?.close();
    await backend.reset("demo");
    ui = await openInterface();
  });

  after(async () => {
    await ui?.close();
    await backend?.stop();
  });

  it("the main screens and sheets expose roles, names and states", async () => {
    const { page } = ui;
    await page.goto(ui.url);
    await page.getByTestId("login-organization").waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the sign-in");

    await signInToTab(page, ui.url, DEMO.admin, { tab: "POSTab" });
    await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });
    await page.getByLabel("Fond de caisse initial (Ar)").filter({ visible: true }).fill("50000");
    await shown(page, "Ouvrir la caisse").click();
    await page.getByRole("button", { name: /^Coca 33 cl \d/ }).waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the till");

    await page.getByRole("button", { name: /^Complète \d/ }).click();
    await page.getByTestId("modifier-picker").waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the option picker");
    await page.keyboard.press("Escape");
    await page.getByTestId("modifier-picker").waitFor({ state: "detached", timeout: TIMEOUT });

    await page.getByRole("button", { name: /^Coca 33 cl \d/ }).click();
    await page.getByTestId("cart-checkout").click();
    const checkout = page.getByTestId("checkout");
    await checkout.getByRole("radio", { name: /MVola/ }).click();
    await checkout.getByRole("radio", { name: /MVola/, checked: true }).waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the checkout with a method chosen");
    await page.keyboard.press("Escape");
    await checkout.waitFor({ state: "detached", timeout: TIMEOUT });

    await shown(page, "↓ Entrée").click();
    await page.getByRole("dialog").waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the cash movement sheet");
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached", timeout: TIMEOUT });

    await page.getByTestId("tab-OrdersTab").click();
    const card = page.locator('[data-testid^="order-card-"]').filter({ visible: true }).first();
    await card.waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the order list");
    await card.click();
    await page.getByRole("dialog").waitFor({ timeout: TIMEOUT });
    await assertClean(page, "an order's detail");
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached", timeout: TIMEOUT });

    await page.getByTestId("tab-TablesTab").click();
    const table = page.getByTestId("table-card-Table 1");
    await table.getByRole("button", { name: "Démarrer", exact: true }).click();
    await page.getByTestId("start-sheet").waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the tables' start sheet", { groups: ["Temps de jeu prévu (indicatif)"] });
    // The arrow keys move the play time within its group.
    await page.getByTestId("start-sheet").getByRole("radio", { name: "1h", exact: true }).focus();
    await page.keyboard.press("ArrowRight");
    await page
      .getByTestId("start-sheet")
      .getByRole("radio", { name: "1h30", exact: true, checked: true })
      .waitFor({ timeout: TIMEOUT });
    await page.keyboard.press("Escape");
    await page.getByTestId("start-sheet").waitFor({ state: "detached", timeout: TIMEOUT });

    await page.getByTestId("queue-add").click();
    await page.getByRole("alert").getByRole("button", { name: "Réservation", exact: true }).click();
    const form = page.getByTestId("reservation-form");
    await form.waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the reservation form", { groups: ["Temps de jeu prévu (indicatif)"] });
    await form.getByTestId("reservation-time").click();
    const picker = page.getByTestId("time-picker");
    await picker.waitFor({ timeout: TIMEOUT });
    await picker.getByRole("radio", { name: "12 h", exact: true }).click();
    await assertClean(page, "the time picker", { groups: ["Heure", "Minutes"] });
    await picker.getByRole("button", { name: "Valider", exact: true }).click();
    await picker.waitFor({ state: "detached", timeout: TIMEOUT });
    await form.getByRole("button", { name: "Annuler", exact: true }).click();
    await form.waitFor({ state: "detached", timeout: TIMEOUT });

    await page.getByTestId("tab-MoreTab").click();
    await page.getByTestId("more-tile-settings").click();
    await page.getByTestId("settings-screen").waitFor({ timeout: TIMEOUT });
    await page.getByText("Langue", { exact: true }).click();
    await page.getByRole("radiogroup", { name: "Langue" }).waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the settings", { groups: ["Langue"] });
    await page.keyboard.press("Escape");
    await page.getByTestId("settings-screen").waitFor({ state: "detached", timeout: TIMEOUT });

    await page.getByTestId("more-tile-notifs").click();
    await shown(page, "Notifications clients").waitFor({ timeout: TIMEOUT });
    await page.getByRole("radiogroup", { name: "Type de message" }).waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the message types", { groups: ["Type de message"] });
    await page.keyboard.press("Escape");

    await page.getByTestId("tab-MoreTab").click();
    await page.getByTestId("more-tile-dashboard").click();
    await page.getByTestId("dashboard-screen").waitFor({ timeout: TIMEOUT });
    await page.locator('[data-testid^="chart-bar-"]').first().waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the dashboard");
    await page.keyboard.press("Escape");
    await page.getByTestId("dashboard-screen").waitFor({ state: "detached", timeout: TIMEOUT });

    await page.getByTestId("tab-MenuTab").click();
    await page.getByTestId("menu-screen").filter({ visible: true }).waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the menu editor's articles", { groups: ["Catégories"] });
    await page.getByTestId("menu-tab-modifiers").click();
    await page.getByTestId("new-group").waitFor({ timeout: TIMEOUT });
    await assertClean(page, "the menu editor's option groups");
    await page.getByTestId("menu-tab-categories").click();
    await assertClean(page, "the menu editor's categories");
  });

  it("a whole sale is made with the keyboard alone, the focus landing on each next step", async () => {
    const { page } = ui;
    await page.goto(ui.url);
    await page.getByTestId("login-organization").waitFor({ timeout: TIMEOUT });
    assert.equal(await page.evaluate(() => document.documentElement.lang), "en");

    await tabTo(page, (f) => f.name === "Code organisation");
    await page.keyboard.type(DEMO.organization);
    await page.keyboard.press("Tab");
    assert.equal((await focused(page)).name, "Email");
    await page.keyboard.type(DEMO.staff.email);
    await page.keyboard.press("Tab");
    assert.equal((await focused(page)).name, "Password", "the password is named by its label");
    await page.keyboard.type(DEMO.staff.password);
    await page.keyboard.press("Enter");

    await page.getByText("Choisir un magasin").waitFor({ timeout: TIMEOUT });
    await focusLandsOn(page, (f) => f.role === "button" && f.name.includes("Analakely"), "the first store");
    const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    assert.equal(ring, "solid", "the store picker shows its focus ring");
    await page.keyboard.press("Enter");
    await focusLandsOn(page, (f) => f.testId.startsWith("tab-"), "the tab shown");
    await tabTo(page, (f) => f.testId === "tab-POSTab");
    await page.keyboard.press("Enter");

    await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });
    await focusLandsOn(page, (f) => f.name === "Fond de caisse initial (Ar)", "the float field");
    await page.keyboard.type("50000");
    await page.keyboard.press("Enter");

    const search = (f) => f.name === "Rechercher un article";
    await focusLandsOn(page, search, "the till's search field");
    await page.getByRole("button", { name: /^Coca 33 cl \d/ }).waitFor({ timeout: TIMEOUT });
    for (const article of ["Coca", "Café"]) {
      await page.keyboard.press("Control+A");
      await page.keyboard.type(article);
      await page.keyboard.press("Enter");
      await focusLandsOn(
        page,
        (f) => f.role === "button" && f.name.startsWith(article),
        `the article ${article}`,
      );
      await page.keyboard.press("Enter");
      await page
        .getByTestId("cart-bar")
        .getByText(new RegExp(`1× ${article}`))
        .waitFor({ timeout: TIMEOUT });
      await tabTo(page, search, { back: true });
    }
    // The region is filled a moment after the article is added: waited for, not read at once.
    await page
      .locator("[data-live-region]")
      .getByText(/Café ajouté au panier/)
      .waitFor({ timeout: TIMEOUT });

    await tabTo(page, (f) => f.testId === "cart-checkout");
    await page.keyboard.press("Enter");
    const checkout = page.getByTestId("checkout");
    await checkout.waitFor({ timeout: TIMEOUT });
    assert.equal(await page.getByRole("dialog", { name: "Encaissement" }).count(), 1);
    await focusLandsOn(page, (f) => f.role === "radio" && f.name.includes("Sur place"), "the first choice");
    assert.ok(await checkout.getByRole("radio", { name: /Espèces/, checked: true }).isVisible());
    await tabTo(page, (f) => f.name === "Reçu");
    await page.keyboard.type("10000");
    await checkout.getByText("Rendu : 4 500 Ar").waitFor({ timeout: TIMEOUT });
    await page.keyboard.press("Enter");

    await page.getByTestId("sale-confirm").waitFor({ timeout: TIMEOUT });
    assert.equal(await page.getByRole("dialog", { name: "Vente enregistrée" }).count(), 1);
    await focusLandsOn(page, (f) => f.name === "Nouvelle vente", "the confirmation's next sale");
    await page
      .locator("[data-live-region]")
      .getByText(/Vente enregistrée/)
      .waitFor({ timeout: TIMEOUT });
    // What lies behind the confirmation is out of reach of assistive technology.
    assert.equal(await page.locator("#root").getAttribute("inert"), "");
    await page.keyboard.press("Escape");
    await page.getByTestId("sale-confirm").waitFor({ state: "detached", timeout: TIMEOUT });
    await focusLandsOn(page, search, "the till's search field after the sale");
    assert.equal(await page.locator("#root").getAttribute("inert"), null);
    assert.equal(await page.getByTestId("cart-bar").count(), 0);
  });

  it("the chosen sign-in mode reads as checked and has the light grey background", async () => {
    const { page } = ui;
    await page.goto(ui.url);
    const background = (name) =>
      page.getByRole("radio", { name }).evaluate((node) => getComputedStyle(node).backgroundColor);
    await page.getByRole("radiogroup", { name: "Mode de connexion" }).waitFor({ timeout: TIMEOUT });
    for (const [chosen, other] of [
      ["Email login", "PIN login"],
      ["PIN login", "Email login"],
    ]) {
      await page.getByRole("radio", { name: chosen }).click();
      await page.getByRole("radio", { name: chosen, checked: true }).waitFor({ timeout: TIMEOUT });
      assert.equal(await page.getByRole("radio", { name: other, checked: false }).count(), 1);
      assert.equal(await background(chosen), "rgb(244, 244, 244)");
      assert.equal(await background(other), "rgb(255, 255, 255)");
    }
  });
});
