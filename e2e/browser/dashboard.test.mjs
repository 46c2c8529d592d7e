// The reports in a browser against the local back-end: an administrator looks at yesterday on the
// dashboard (the demo day's three paid sales, plus a billiard table and a cancelled paid order put
// in through the test control) and reads the figures they make; then opens yesterday's shift in the
// shift history and reads its cash difference.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { signInToTab } from "../support/session.mjs";
import { browserSuite } from "../support/suite.mjs";

const suite = browserSuite();
const TIMEOUT = 20_000;
/** Set to a folder to keep pictures of the dashboard and the shift history. */
const SHOTS = process.env.E2E_SCREENSHOT_DIR;

async function shot(page, name) {
  if (!SHOTS) return;
  await mkdir(SHOTS, { recursive: true });
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

/** Blanks of any kind as plain spaces, so amounts read the same whatever grouping space they use. */
const plain = (text) => (text ?? "").replace(/[\s\u00a0\u202f]+/g, " ").trim();

function yesterdayAt(hour, minute) {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1, hour, minute).toISOString();
}

const signInAsAdmin = (page) => signInToTab(page, suite.ui.url, DEMO.admin);

describe("reports: the dashboard and the shift history against the back-end", () => {
  it("an administrator reads yesterday's figures on the dashboard", async () => {
    const { page } = suite.ui;
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error));
    await suite.backend.control("POST", "/__test/orders", {
      organization: DEMO.organization,
      type: "ON_SITE",
      status: "DELIVERED",
      paymentStatus: "PAID",
      paymentMethod: "CASH",
      createdAt: yesterdayAt(16, 30),
      customerName: "Table 1",
      items: [{ name: "Table 1 — 1h", price: 10000, quantity: 1 }],
    });
    await suite.backend.control("POST", "/__test/orders", {
      organization: DEMO.organization,
      type: "ON_SITE",
      status: "CANCELLED",
      paymentStatus: "PAID",
      paymentMethod: "CARD",
      createdAt: yesterdayAt(21, 0),
      customerName: "Annulée",
      items: [{ name: "Complète", price: 50000, quantity: 1 }],
    });

    await signInAsAdmin(page);
    await page.getByTestId("more-tile-dashboard").click();
    await page.getByTestId("dashboard-screen").waitFor({ timeout: TIMEOUT });
    await page.getByText("Aujourd'hui", { exact: true }).waitFor();
    await page.getByTestId("dashboard-previous").click();
    await page.getByText("Hier", { exact: true }).waitFor();

    const turnover = page.getByTestId("dashboard-turnover");
    await turnover.getByText("4 commandes payées", { exact: true }).waitFor({ timeout: TIMEOUT });
    // 12 000 + 10 600 + 10 000 + 10 000 of billiard time; the cancelled 50 000 is left out.
    assert.equal(plain(await turnover.textContent()), "Chiffre d'affaires43k Ar4 commandes payées");
    assert.equal(plain(await page.getByTestId("dashboard-average").textContent()), "Panier moyen11k Ar");
    assert.equal(plain(await page.getByTestId("dashboard-billiard").textContent()), "🎱 Billard10k Ar");
    // The lines' subtotals: the take-away's 600 of packaging is in the turnover only.
    assert.equal(plain(await page.getByTestId("dashboard-resto").textContent()), "🍽️ Resto32k Ar");
    assert.equal(
      plain(await page.getByTestId("dashboard-by-type").textContent()),
      "Par typeÀ emporter (1)11k ArSur place (3)32k Ar",
    );
    assert.equal(
      plain(await page.getByTestId("dashboard-by-payment").textContent()),
      "Par paiementEspèces (3)27k ArMVola (1)6k ArCarte (1)10k Ar",
    );
    const best = plain(await page.getByTestId("dashboard-best-sellers").textContent());
    assert.ok(best.startsWith("Meilleures ventesComplète (×1)12k Ar"), best);
    assert.ok(best.includes("🎱 Billard (×1)10k Ar"), best);
    assert.ok(best.includes("Sucre (×2)10k Ar"), best);
    const recent = page.getByTestId("dashboard-recent");
    await recent.getByText("Sur place · Annulée", { exact: true }).waitFor();
    assert.ok(
      plain(await recent.textContent()).includes("CMD-0001"),
      "the day's first order among the recent ones",
    );
    await shot(page, "dashboard-yesterday");
    await page.getByTestId("dashboard-recent").scrollIntoViewIfNeeded();
    await shot(page, "dashboard-yesterday-lower");

    // The MVola chip keeps the split take-away whole in the turnover.
    await page.getByTestId("dashboard-payment-MVOLA").click();
    await turnover.getByText("1 commande payée", { exact: true }).waitFor();
    assert.equal(plain(await turnover.textContent()), "Chiffre d'affaires11k Ar1 commande payée");
    assert.deepEqual(pageErrors, []);
  });

  it("an administrator opens yesterday's shift in the history and reads its cash figures", async () => {
    const { page } = suite.ui;
    await page.getByLabel("Fermer", { exact: true }).click();
    await page.getByTestId("more-tile-shifts").click();
    await page.getByTestId("shift-history").waitFor({ timeout: TIMEOUT });
    await page.getByText("Ce mois", { exact: true }).waitFor();
    await page.getByTestId("history-period-today").click();
    await page.getByTestId("history-previous").click();
    const card = page.locator('[data-testid^="shift-card-"]').first();
    await card.waitFor({ timeout: TIMEOUT });
    const cardText = plain(await card.textContent());
    assert.ok(cardText.includes("Lova Caisse · Analakely"), cardText);
    assert.match(cardText, /Écart : [-−]500 Ar/);
    await shot(page, "shift-history");

    await card.click();
    const detail = page.getByTestId("shift-detail");
    await detail.getByText("RÉSUMÉ DES VENTES", { exact: true }).waitFor({ timeout: TIMEOUT });
    assert.equal(plain(await page.getByTestId("shift-detail-expected").textContent()), "47 000 Ar");
    assert.match(plain(await page.getByTestId("shift-detail-difference").textContent()), /^[-−]500 Ar$/);
    const sales = plain(await page.getByTestId("shift-detail-sales").textContent());
    assert.ok(sales.includes("Total ventes32 600 Ar"), sales);
    assert.ok(plain(await page.getByTestId("shift-detail-cash").textContent()).includes("Achat de citrons"));
    if (SHOTS) await page.waitForTimeout(600); // the sheet has slid up
    await shot(page, "shift-detail");
    await page.getByTestId("shift-detail-back").click();
    await detail.waitFor({ state: "detached", timeout: TIMEOUT });
  });
});
