// The message to every customer, its send held by the back-end past the client's time-out: the
// screen closed and reopened meanwhile shows the message typed and its button busy, a press sends
// nothing more, the loss is told, and once the held send is recorded the user is told so, the
// message emptied, with one broadcast queued per customer.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { shown, signInToTab } from "../support/session.mjs";
import { browserSuite } from "../support/suite.mjs";

const TIMEOUT = 20_000;
/** Past the client's own time-out (10 s), so that the answer is lost before the send is recorded. */
const HELD_MS = 14_000;

describe("the notification form with its send held", () => {
  const suite = browserSuite({ perTest: true, clearFaults: true });

  it("keeps what was typed through a close and reopen, sends once, and tells the late success", async () => {
    const { page } = suite.ui;
    const sends = [];
    page.on("request", (request) => {
      if (request.method() === "POST" && request.url().endsWith("/api/notifications/send"))
        sends.push(request.postDataJSON());
    });
    await signInToTab(page, suite.ui.url, DEMO.admin);
    const open = async () => {
      await page.getByTestId("more-tile-notifs").click();
      await shown(page, "Notifications clients").waitFor({ timeout: TIMEOUT });
    };
    const close = () => page.getByRole("button", { name: "Fermer", exact: true }).click();
    const message = page.getByTestId("notification-message");
    const send = page.getByTestId("notification-send");
    await open();
    await message.fill("Soirée crêpes samedi");

    await suite.backend.control("POST", "/__test/faults", {
      method: "POST",
      pattern: "/notifications/send",
      stage: "beforeCommit",
      delayMs: HELD_MS,
      status: 0,
      times: 1,
    });
    await send.click();
    const confirmation = page.getByRole("alert");
    await confirmation
      .getByText("Envoyer à tous les clients ?", { exact: true })
      .waitFor({ timeout: TIMEOUT });
    await confirmation.getByRole("button", { name: "Envoyer", exact: true }).click();
    await page.waitForFunction(
      () => document.querySelector('[data-testid="notification-send"]')?.getAttribute("aria-busy") === "true",
    );

    await close();
    await open();
    assert.equal(await message.inputValue(), "Soirée crêpes samedi", "the reopened form lost the message");
    assert.equal(await send.getAttribute("aria-busy"), "true", "the reopened send is not busy");
    // Pressed again: nothing more is sent.
    await send.dispatchEvent("click");

    // The client gives up on the answer: the loss is told, naming the send.
    await page
      .getByText(/peut-être été enregistrée/u)
      .first()
      .waitFor({ timeout: TIMEOUT });
    await page.locator('[aria-modal="true"]').getByText("OK", { exact: true }).first().click();
    await close();

    // The held send is recorded; the user, on another screen, is told so.
    await page.getByText(/Message mis en file pour 3 clients\./u).waitFor({ timeout: HELD_MS + TIMEOUT });
    await page.locator('[aria-modal="true"]').getByText("OK", { exact: true }).first().click();
    await open();
    assert.equal(await message.inputValue(), "", "the message sent stays in the form");
    assert.deepEqual(sends, [{ message: "Soirée crêpes samedi" }]);
    const outbox = await suite.backend.control("GET", `/__test/outbox?organization=${DEMO.organization}`);
    assert.equal(outbox.messages.filter((m) => m.kind === "broadcast").length, 3);
  });
});
