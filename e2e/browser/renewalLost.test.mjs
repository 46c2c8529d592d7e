// A renewal that reached the back-end and lost its answer, in Chromium against the local back-end:
// the back-end rotated the tokens (a 5xx after its commit, or an answer fetched and never
// delivered), the till still holds the token just replaced. Presented again, it gets the pair the
// back-end issued: the cashier stays signed in with the cart as it was, for a request's renewal and
// for the restore at start.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { sellOneFromage, watchErrorsAndLogouts } from "../support/session.mjs";
import { browserSuite } from "../support/suite.mjs";

const suite = browserSuite();
const TIMEOUT = 20_000;

describe("a renewal whose answer was lost", () => {
  /** How the answer of the next renewal is lost once it was committed, by case. */
  const LOST = [
    {
      name: "a 5xx after the commit",
      lose: () =>
        suite.backend.control("POST", "/__test/faults", {
          method: "POST",
          pattern: "/auth/refresh",
          stage: "afterCommit",
          status: 502,
          times: 1,
        }),
    },
    {
      name: "an answer fetched and never delivered",
      lose: (page) =>
        page.route(
          "**/api/auth/refresh",
          async (route) => {
            await route.fetch();
            await route.abort("connectionreset");
          },
          { times: 1 },
        ),
    },
  ];

  it("keeps the session and the cart, at a request's renewal and at the restore", async () => {
    const { page } = suite.ui;
    const { errors, logouts } = watchErrorsAndLogouts(page);
    const cart = await sellOneFromage(page, suite.ui.url);
    const stored = () => page.evaluate(() => localStorage.getItem("AuthProvider.refreshToken"));

    for (const { name, lose } of LOST) {
      const before = await stored();
      await lose(page);
      await suite.backend.control("POST", "/__test/tokens/expire", { email: DEMO.staff.email });
      const lost = page.waitForEvent("requestfinished", {
        predicate: (request) => request.url().endsWith("/api/auth/refresh"),
        timeout: TIMEOUT,
      });
      const cut = page.waitForEvent("requestfailed", {
        predicate: (request) => request.url().endsWith("/api/auth/refresh"),
        timeout: TIMEOUT,
      });
      await page.getByLabel("Recharger le menu").click();
      await Promise.any([lost, cut]);
      await page.waitForTimeout(500);
      assert.equal(await stored(), before, `${name}: the token just replaced is still held`);
      // The next press renews with it and gets the pair the back-end issued.
      const renewed = page.waitForResponse("**/api/auth/refresh", { timeout: TIMEOUT });
      await page.getByLabel("Recharger le menu").click();
      assert.equal((await renewed).status(), 200, name);
      await page.getByRole("button", { name: /^Fromage \d/ }).waitFor({ timeout: TIMEOUT });
      await cart.getByText("1× Fromage", { exact: true }).waitFor({ timeout: TIMEOUT });
      assert.notEqual(await stored(), before, `${name}: the new pair is stored`);
      assert.equal(await page.getByText("Session expired", { exact: true }).count(), 0, name);
    }

    // The restore at start, its renewal's answer lost: asked again at once, the session is kept.
    for (const { name, lose } of LOST) {
      const before = await stored();
      await lose(page);
      const renewals = [];
      const onResponse = (response) => {
        if (response.url().endsWith("/api/auth/refresh")) renewals.push(response.status());
      };
      page.on("response", onResponse);
      await page.reload();
      // Signed in: the tabs are drawn, not the sign-in.
      await page
        .getByRole("tab", { name: /Commandes/ })
        .first()
        .waitFor({ timeout: TIMEOUT });
      page.off("response", onResponse);
      assert.equal(renewals.at(-1), 200, `restore, ${name}`);
      const after = await stored();
      assert.ok(after && after !== before, `restore, ${name}: the new pair is stored`);
      assert.equal(await page.getByText("Session expired", { exact: true }).count(), 0, `restore, ${name}`);
      assert.equal(await page.getByText(/— connexion$/).count(), 0, `restore, ${name}`);
    }
    assert.deepEqual(logouts, []);
    assert.deepEqual(errors, []);
  });
});
