// A till's session over a network blip, in Chromium against the local back-end: the renewal of an
// expired access token meets a time-out, a 503 or a full disk (507): the cashier stays signed in
// with the cart as it was, nothing is revoked, and the next request renews the session. Only the
// back-end's refusal of the renewal (401) ends it.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { sellOneFromage, watchErrorsAndLogouts } from "../support/session.mjs";
import { browserSuite } from "../support/suite.mjs";

const suite = browserSuite();
const TIMEOUT = 20_000;
const CORS = { "Access-Control-Allow-Origin": "*" };
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

/** How the renewal is answered, by case. */
const CASES = [
  {
    name: "a time-out",
    kept: true,
    answer: async (route) => {
      // Longer than the client's 10 s time-out.
      await sleep(10_500);
      await route.abort("timedout").catch(() => {});
    },
  },
  {
    name: "a 503",
    kept: true,
    answer: (route) =>
      route.fulfill({ status: 503, headers: CORS, json: { error: "Service momentanément indisponible" } }),
  },
  {
    name: "a full disk (507)",
    kept: true,
    answer: (route) => route.fulfill({ status: 507, headers: CORS, json: { error: "Disque plein" } }),
  },
  {
    name: "a refusal (401)",
    kept: false,
    answer: (route) => route.fulfill({ status: 401, headers: CORS, json: { error: "Session expirée" } }),
  },
];

describe("a session over a network blip", () => {
  it("keeps the session and the cart when the renewal meets a time-out, a 503 or a 507; a 401 ends it", async () => {
    const { page } = suite.ui;
    const { errors, logouts } = watchErrorsAndLogouts(page);
    const cart = await sellOneFromage(page, suite.ui.url);
    const stored = () => page.evaluate(() => localStorage.getItem("AuthProvider.refreshToken"));
    const refreshToken = await stored();
    assert.ok(refreshToken);

    for (const { name, kept, answer } of CASES) {
      // Every renewal meets the case's answer; the first one to end is awaited.
      let renewals = 0;
      let ended;
      const renewalEnded = new Promise((ok) => (ended = ok));
      await page.route("**/api/auth/refresh", async (route) => {
        renewals += 1;
        await answer(route);
        ended();
      });
      await suite.backend.control("POST", "/__test/tokens/expire", { email: DEMO.staff.email });
      await page.getByLabel("Recharger le menu").click();
      await renewalEnded;
      await page.waitForTimeout(500);
      await page.unrouteAll({ behavior: "ignoreErrors" });
      assert.ok(renewals >= 1, `${name}: the session is renewed again at the next request`);
      if (kept) {
        await cart.getByText("1× Fromage", { exact: true }).waitFor({ timeout: TIMEOUT });
        assert.equal(await page.getByText("Session expired", { exact: true }).count(), 0, name);
        assert.equal(await stored(), refreshToken, `${name}: the session is kept`);
        assert.deepEqual(logouts, [], `${name}: nothing is revoked`);
      } else {
        await page.getByText("Session expired", { exact: true }).waitFor({ timeout: TIMEOUT });
        await page.getByText(/— connexion$/).waitFor({ timeout: TIMEOUT });
        assert.equal(await stored(), null);
      }
      if (name === "a full disk (507)") {
        // The back-end is back: the next request renews the session and the menu comes back.
        const renewed = page.waitForResponse("**/api/auth/refresh", { timeout: TIMEOUT });
        await page.getByLabel("Recharger le menu").click();
        assert.equal((await renewed).status(), 200);
        await page.getByRole("button", { name: /^Fromage \d/ }).waitFor({ timeout: TIMEOUT });
        await cart.getByText("1× Fromage", { exact: true }).waitFor();
      }
    }
    assert.deepEqual(errors, []);
  });
});
