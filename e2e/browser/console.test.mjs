// The platform console in a browser against the local back-end: the operator creates an
// organisation, whose administrator then signs in and sees only its own data.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { submitSignIn } from "../support/session.mjs";
import { browserSuite } from "../support/suite.mjs";

const suite = browserSuite();
const TIMEOUT = 20_000;
const SHOTS = process.env.E2E_SCREENSHOTS;

async function shot(page, name) {
  if (!SHOTS) return;
  mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: `${SHOTS}/${name}.png` });
}

const signIn = (page, account, organization) => submitSignIn(page, suite.ui.url, account, organization);

describe("platform console", () => {
  it("the operator creates an organisation whose administrator sees only its own data", async () => {
    const { page } = suite.ui;
    await signIn(page, DEMO.operator, "");
    await page.getByTestId("super-admin").waitFor({ timeout: TIMEOUT });
    await page.getByTestId(`org-card-${DEMO.organization}`).waitFor({ timeout: TIMEOUT });
    await shot(page, "console");

    await page.getByTestId("org-new").click();
    const form = page.getByTestId("org-create");
    await form.waitFor();
    await form.getByLabel("Nom", { exact: true }).fill("Bar du Lac");
    assert.equal(await form.getByLabel("Code de connexion").inputValue(), "bar-du-lac");
    await form.getByLabel("Nom du premier magasin").fill("Lac");
    await form.getByLabel("Nom complet").fill("Rado");
    await form.getByLabel("Email").fill("rado@lac.test");
    await form.getByLabel("Mot de passe").fill("Lac#2026ok");
    await shot(page, "console-create");
    await page.getByTestId("org-create-submit").click();

    const detail = page.getByTestId("org-detail");
    await detail.waitFor({ timeout: TIMEOUT });
    await detail.getByText("Code de connexion : bar-du-lac").waitFor({ timeout: TIMEOUT });
    await detail.getByText("rado@lac.test").waitFor();
    await shot(page, "console-detail");

    await detail.getByText("‹ Retour").click();
    await page.getByTestId("org-card-bar-du-lac").waitFor({ timeout: TIMEOUT });
    await page.getByText("Déconnexion").click();
    await page.getByTestId("login-submit").waitFor({ timeout: TIMEOUT });

    await signIn(page, { email: "rado@lac.test", password: "Lac#2026ok" }, "bar-du-lac");
    const picker = page.getByText("Choisir un magasin");
    const tabs = page.getByTestId("tab-MoreTab");
    await picker.or(tabs).first().waitFor({ timeout: TIMEOUT });
    if (await picker.isVisible()) await page.getByText("Lac", { exact: true }).click();
    await tabs.click();
    await page.getByTestId("more-tile-settings").click();
    await page.getByTestId("settings-stores-header").click();
    await page.getByTestId("store-card-Lac").waitFor({ timeout: TIMEOUT });
    assert.equal(await page.getByTestId("store-card-Analakely").count(), 0);
  });
});
