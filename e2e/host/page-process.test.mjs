// The window's page process ending under the till: the page comes back by itself and takes input,
// also when the process that replaces it ends as soon as it appears, and a page process that keeps
// ending gives way to a page that says the till must be restarted.
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { Builder } from "selenium-webdriver";
import { byTestId, findWindow, launchHost, shownElement, waitFor, windowPixels } from "./support.mjs";

const TIMEOUT = 20_000;

/** The process ids of the host's live web processes (its children running WebKitWebProcess). */
function webProcesses(host) {
  // Each thread lists the children it started.
  const children = readdirSync(`/proc/${host}/task`).flatMap((task) => {
    try {
      return readFileSync(`/proc/${host}/task/${task}/children`, "utf8").split(" ").filter(Boolean);
    } catch {
      return []; // a thread that has just ended
    }
  });
  return children.filter((pid) => {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const state = stat.slice(stat.lastIndexOf(")") + 2, stat.lastIndexOf(")") + 3);
      return state !== "Z" && readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces");
    } catch {
      return false;
    }
  });
}

/**
 * Ends the page's web process as a crash would and waits for the one that replaces it; answers a
 * WebDriver session on the new page (the page's end also ends the session on it).
 */
async function killPageProcess(host, driver, sessions) {
  const [victim, ...others] = webProcesses(host.pid);
  assert.ok(victim, "the window has a web process");
  assert.deepEqual(others, [], "the window has one web process");
  process.kill(Number(victim), "SIGKILL");
  await waitFor(
    () => {
      const now = webProcesses(host.pid);
      return now.length === 1 && now[0] !== victim;
    },
    { timeout: TIMEOUT, what: "a new web process" },
  );
  await driver.quit().catch(() => {});
  const session = await new Builder()
    .usingServer(host.driverUrl)
    .withCapabilities({ browserName: "brunora-till" })
    .build();
  sessions.push(session);
  return session;
}

/** The replacement of the host's web process `victim`, as soon as it appears. */
function replacementOf(host, victim) {
  const until = Date.now() + TIMEOUT;
  while (Date.now() < until) {
    const next = webProcesses(host).find((pid) => pid !== victim);
    if (next) return next;
  }
  throw new Error("timed out waiting for a new web process");
}

/** The sign-in's e-mail field once it is on screen. */
const emailField = (driver) => shownElement(driver, byTestId("login-email"), "the sign-in");

describe("the page process ending", { timeout: 180_000 }, () => {
  let host;
  const sessions = [];

  before(async () => {
    host = await launchHost();
  });

  after(async () => {
    for (const session of sessions) await session.quit().catch(() => {});
    await host?.stop();
  });

  test("the sign-in comes back and takes input; after three ends within a minute the till asks for a restart", async () => {
    await emailField(host.driver);

    let driver = await killPageProcess(host, host.driver, sessions);
    const field = await emailField(driver);
    await field.sendKeys("caisse@creperie-du-port.test");
    assert.equal(await field.getAttribute("value"), "caisse@creperie-du-port.test");
    assert.match(host.stderr(), /the page's web process crashed; loading the page again/);
    assert.equal(
      await driver.executeScript("return window.__BRUNORA_HOST__ === true"),
      true,
      "the bridge is back",
    );

    driver = await killPageProcess(host, driver, sessions);
    await emailField(driver);
    driver = await killPageProcess(host, driver, sessions);
    const restart = await waitFor(
      async () => {
        const text = await driver
          .executeScript("return document.body ? document.body.innerText : ''")
          .catch(() => "");
        return text.includes("Redémarrage nécessaire") ? text : null;
      },
      { timeout: TIMEOUT, what: "the restart page" },
    );
    assert.match(restart, /La caisse s'est arrêtée plusieurs fois de suite et doit être redémarrée\./);
    assert.match(host.stderr(), /again within a minute; the till must be restarted/);
    assert.equal(host.process.exitCode, null, "the host is still running");
  });
});

// One host at a time: the window is found by its title.
describe("the page process ending as it starts", { timeout: 180_000 }, () => {
  // The delays after the replacement appears, in milliseconds.
  for (const delay of [0, 20, 50, 100, 150]) {
    test(`a replacement page process ended ${delay} ms after it appears: the window comes back`, async () => {
      const early = await launchHost();
      try {
        await emailField(early.driver);
        const [first] = webProcesses(early.pid);
        process.kill(Number(first), "SIGKILL");
        const second = replacementOf(early.pid, first);
        const killAt = Date.now() + delay;
        while (Date.now() < killAt) {
          // a busy wait: a timer would be late by more than the delay
        }
        process.kill(Number(second), "SIGKILL");
        // The host starts itself again in place (WebDriver's connection to it ends there): the
        // same process shows its window again with the page drawn.
        await waitFor(
          () => {
            if (early.process.exitCode !== null || early.process.signalCode !== null) {
              throw new Error(
                `the host ended (${early.process.signalCode ?? early.process.exitCode}):\n${early.stderr()}`,
              );
            }
            const now = webProcesses(early.pid);
            if (now.length !== 1 || now[0] === first || now[0] === second) return false;
            const window = findWindow();
            // The start-up mark alone over the background draws some 45 colours, the sign-in over 150.
            return window !== null && windowPixels(window.id).colours > 120;
          },
          { timeout: TIMEOUT, what: "the window to show the page again" },
        );
        assert.equal(early.process.signalCode, null, "the host is still running");
        assert.equal(early.process.exitCode, null, "the host is still running");
      } finally {
        await early.stop();
      }
    });
  }
});
