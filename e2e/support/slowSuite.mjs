// What every slow-link suite sets up the same way: a fresh interface on a back-end reset for each
// scenario, the page watched for thrown errors and transport codes, and the end every scenario shares.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { apiLogin, apiOk } from "./session.mjs";
import { slowLink, watchPage } from "./slowLink.mjs";
import { browserSuite } from "./suite.mjs";

/**
 * Registers the suite's hooks on the `describe` it is called in, and answers its state: `backend`,
 * `ui` and `watch` (set before each scenario), `link` (once `slow` has turned the link on) and
 * `problems` (what `expectThat` saw go wrong, all of it: one failure does not hide the next).
 * `clearFaults` drops the back-end's injected faults before each scenario.
 */
export function slowLinkSuite({ seed, minMs, maxMs, clearFaults = false }) {
  const shots = process.env.E2E_SCREENSHOTS;
  const browser = browserSuite({
    perTest: true,
    clearFaults,
    closing: () => suite.watch?.stop(),
    opened: (ui) => {
      suite.watch = watchPage(ui.page);
      suite.link = null;
      suite.problems = [];
    },
  });
  const suite = {
    get backend() {
      return browser.backend;
    },
    get ui() {
      return browser.ui;
    },
    link: null,
    watch: null,
    problems: [],

    /** One request as `account`, which must succeed; its data. */
    api: async (account, method, path, body) =>
      apiOk(suite.backend.apiUrl, await apiLogin(suite.backend.apiUrl, account), method, path, body),

    /** Loses the answer of the next POST to `pattern` once its write is made (a 502 after the commit). */
    loseAnswer: (pattern) =>
      suite.backend.control("POST", "/__test/faults", {
        method: "POST",
        pattern,
        stage: "afterCommit",
        status: 502,
        error: "Bad gateway",
        times: 1,
      }),

    /** Turns the slow link on for the rest of the scenario. */
    slow: async (page) => {
      suite.link = await slowLink(page, { seed, minMs, maxMs });
    },

    /** Notes `what` when `condition` fails (with a picture of the page when E2E_SCREENSHOTS is set). */
    expectThat: async (condition, what) => {
      if (condition) return;
      suite.problems.push(what);
      if (!shots) return;
      mkdirSync(shots, { recursive: true });
      await suite.ui.page.screenshot({
        path: `${shots}/slow-${suite.problems.length}-${what.slice(0, 40).replace(/\W+/g, "-")}.png`,
      });
    },

    /** What every scenario ends with: the held answers arrived, nothing thrown, no code shown, no problem seen. */
    finish: async () => {
      await suite.link?.settled(40_000);
      suite.watch.stop();
      await suite.watch.look();
      assert.deepEqual(
        { problems: suite.problems, errors: suite.watch.errors, codes: [...suite.watch.codes] },
        { problems: [], errors: [], codes: [] },
        `seed ${seed}, waits ${suite.link?.waits.join(" ")}`,
      );
    },
  };

  return suite;
}
