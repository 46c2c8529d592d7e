// The billiard tables of the active store in the settings, in a browser against the local back-end:
// an administrator creates a table with its tiers, edits it and deactivates it; a table in play is
// refused deactivation with the back-end's reason.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { apiLogin, apiRequest, openMoreTile } from "../support/session.mjs";
import { browserSuite } from "../support/suite.mjs";

const suite = browserSuite({ perTest: true });
const TIMEOUT = 20_000;
const SHOTS = process.env.E2E_SCREENSHOTS;

const apiCall = (token, method, path, body) => apiRequest(suite.backend.apiUrl, token, method, path, body);

const adminToken = () => apiLogin(suite.backend.apiUrl, DEMO.admin);

async function shot(page, name) {
  if (!SHOTS) return;
  mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: `${SHOTS}/${name}.png` });
}

/** Signs the administrator in on Analakely and opens the settings' "Billard" section. */
async function openBilliardSettings(page) {
  await openMoreTile(page, suite.ui.url, DEMO.admin, "settings", "settings-screen");
  await page.getByText("Billard", { exact: true }).click();
  await page.getByTestId("table-editor").waitFor({ timeout: TIMEOUT });
  await page.getByTestId("table-row-Table 1").waitFor({ timeout: TIMEOUT });
}

const alertBox = (page) => page.getByRole("alert");

async function analakelyTables(token) {
  const stores = (await apiCall(token, "GET", "/stores")).body.data;
  const store = stores.find((s) => s.name === "Analakely");
  return {
    storeId: store.id,
    tables: (await apiCall(token, "GET", `/tables?storeId=${store.id}`)).body.data,
  };
}

describe("table editor in the settings", () => {
  it("creates a table with tiers typed out of order, edits it and deactivates it", async () => {
    const { page } = suite.ui;
    await openBilliardSettings(page);
    await page.getByTestId("table-new").click();
    await page.getByTestId("table-name").fill("  Table 4 ");
    await page.getByTestId("tier-price-0").fill("12 000");
    await page.getByTestId("tier-add").click();
    await page.getByTestId("tier-add").click();
    await page.getByTestId("tier-hours-1").fill("3");
    await page.getByTestId("tier-price-1").fill("30\u202f000");
    await page.getByTestId("tier-hours-2").fill("2");
    await page.getByTestId("tier-price-2").fill("22000");
    await shot(page, "table-editor-open");
    await page.getByTestId("table-save").click();
    await page.getByTestId("table-row-Table 4").waitFor({ timeout: TIMEOUT });
    assert.equal(await page.getByTestId("table-edit-box").count(), 0);

    const token = await adminToken();
    let { tables } = await analakelyTables(token);
    const created = tables.find((t) => t.name === "Table 4");
    assert.deepEqual(created.tiers, [
      { hours: 1, totalPrice: 12000 },
      { hours: 2, totalPrice: 22000 },
      { hours: 3, totalPrice: 30000 },
    ]);

    // Hours over a day are refused by the back-end, which names the tier; a price keeps its digits.
    await page.getByTestId("table-edit-Table 4").click();
    await page.getByTestId("tier-hours-2").fill("25");
    await page.getByTestId("table-save").click();
    await alertBox(page).getByText("Palier 3 : 24 heures au plus").waitFor({ timeout: TIMEOUT });
    await alertBox(page).getByText("OK", { exact: true }).click();
    await page.getByTestId("tier-hours-2").fill("3");
    await page.getByTestId("tier-price-2").fill("28.000");
    assert.equal(await page.getByTestId("tier-price-2").inputValue(), "28000");
    await page.getByTestId("table-name").fill("Table Pro");
    await page.getByTestId("table-save").click();
    await page.getByTestId("table-row-Table Pro").waitFor({ timeout: TIMEOUT });
    ({ tables } = await analakelyTables(token));
    assert.deepEqual(
      tables.find((t) => t.id === created.id),
      {
        ...created,
        name: "Table Pro",
        tiers: [created.tiers[0], created.tiers[1], { hours: 3, totalPrice: 28000 }],
      },
    );

    await page.getByTestId("table-deactivate-Table Pro").click();
    await alertBox(page).getByText('Confirmer la désactivation de "Table Pro" ?').waitFor();
    await alertBox(page).getByText("Désactiver", { exact: true }).click();
    await page.getByTestId("table-row-Table Pro").waitFor({ state: "detached", timeout: TIMEOUT });
    ({ tables } = await analakelyTables(token));
    assert.equal(
      tables.find((t) => t.id === created.id),
      undefined,
    );
  });

  it("a table in play is not deactivated: the back-end's reason is shown", async () => {
    const token = await adminToken();
    const { tables } = await analakelyTables(token);
    const table = tables.find((t) => t.name === "Table 1");
    assert.equal((await apiCall(token, "POST", `/tables/${table.id}/sessions/start`, {})).status, 200);
    const { page } = suite.ui;
    await openBilliardSettings(page);
    await page.getByTestId("table-row-Table 1").getByText("● Session en cours").waitFor({ timeout: TIMEOUT });
    await shot(page, "table-editor-list");
    await page.getByTestId("table-deactivate-Table 1").click();
    await alertBox(page).getByText("Désactiver", { exact: true }).click();
    await alertBox(page)
      .getByText("Une session est en cours sur cette table — arrêtez-la d'abord.")
      .waitFor({ timeout: TIMEOUT });
    assert.ok((await analakelyTables(token)).tables.some((t) => t.id === table.id));
  });
});
