// The tables, the loyalty desk and the messages to customers on a slow link: every answer reaches
// the page late by a seeded random wait (E2E_SLOW_SEED replays a run), and the answer of one write
// is held past the client's 10 s time-out before it is delivered, so the write is recorded while the
// till hears nothing. Each write has its effect once (read back from the back-end), the user is told
// what was recorded in French, what was typed stays, every failure is shown, no transport code is
// shown and nothing is thrown.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { DEMO } from "../support/backend.mjs";
import { apiLogin, apiOk, apiRequest, openShift, shown, signInToTab } from "../support/session.mjs";
import { holdPastTimeout, slowSeed } from "../support/slowLink.mjs";
import { slowLinkSuite } from "../support/slowSuite.mjs";

const TIMEOUT = 20_000;
/** The longest an answer held past the client's time-out (10 s) waits before it is delivered. */
const PAST_TIMEOUT_MS = 12_000;
const SEED = slowSeed();
const LOST = /La connexion a été perdue/u;

/** The alert that shows `text`, answered with `button`. */
async function answerAlert(page, text, button = "OK") {
  const box = page.getByRole("alert").filter({ hasText: text });
  await box.waitFor({ timeout: TIMEOUT + PAST_TIMEOUT_MS });
  const said = await box.innerText();
  await box.getByRole("button", { name: button, exact: true }).click();
  await box.waitFor({ state: "detached", timeout: TIMEOUT });
  return said;
}

describe(`tables, loyalty and messaging on a slow link (seed ${SEED})`, () => {
  const suite = slowLinkSuite({ seed: SEED, minMs: 200, maxMs: 1500 });
  const { api, slow, expectThat, finish } = suite;

  it("tables: a seat whose answer is lost seats the customer once; a stale row's seat is refused and leaves", async () => {
    const { page } = suite.ui;
    const token = await apiLogin(suite.backend.apiUrl, DEMO.staff);
    const call = (method, path, body) => apiOk(suite.backend.apiUrl, token, method, path, body);
    const stores = await call("GET", "/stores/me");
    const storeId = stores.find((s) => s.name === "Analakely").id;
    const tableOf = async (name) =>
      (await call("GET", `/tables?storeId=${storeId}`)).find((t) => t.name === name);
    await call("POST", "/tables/queue", { storeId, name: "Rivo", expectedDurationMinutes: 60 });
    await call("POST", "/tables/queue", { storeId, name: "Soa", expectedDurationMinutes: 60 });

    await signInToTab(page, suite.ui.url, DEMO.staff, { tab: "TablesTab" });
    await openShift(page, "10000");
    await page.getByTestId("queue-row-Soa").waitFor({ timeout: TIMEOUT });
    await slow(page);

    // Rivo's seat reaches the back-end; its answer is lost. The reloads that follow it (its loss, then
    // its outcome read back) fail.
    const held = await holdPastTimeout(page, {
      method: "POST",
      path: /\/api\/tables\/queue\/[^/]+\/seat$/,
      seed: SEED,
    });
    const rivo = page.getByTestId("queue-row-Rivo");
    await rivo.getByRole("button", { name: "Placé", exact: true }).click();
    await page.getByTestId("table-chooser").getByRole("button", { name: "Table 1", exact: true }).click();
    await suite.backend.control("POST", "/__test/faults", {
      method: "GET",
      pattern: "/tables/queue",
      stage: "before",
      status: 500,
      error: "Base indisponible",
      times: 2,
    });
    const told = await answerAlert(page, LOST);
    await expectThat(!/TIMEOUT|clé/u.test(told), `the lost seat reads ${JSON.stringify(told)}`);
    await held.stop();
    // The seat's outcome, read back on its own, is told without a press.
    const late = await answerAlert(page, "Rivo est placé(e)");
    await expectThat(late.includes("Table 1"), `the seat read back reads ${JSON.stringify(late)}`);
    const band = page.getByTestId("queue-lists-failure");
    await band.waitFor({ timeout: TIMEOUT });
    await expectThat(
      (await band.innerText()).includes("Base indisponible"),
      "the failed reload of the queue is not told",
    );
    await page.getByTestId("queue-lists-retry").click();
    await rivo.waitFor({ state: "detached", timeout: TIMEOUT });
    await page
      .getByTestId("table-card-Table 1")
      .getByText("👤 Rivo", { exact: true })
      .waitFor({ timeout: TIMEOUT });

    // Soa is seated by another till while this one still lists her: its seat is refused, in French.
    const other = await tableOf("Table 2");
    const seatElsewhere = await apiRequest(
      suite.backend.apiUrl,
      token,
      "POST",
      `/tables/queue/${(await call("GET", `/tables/queue?storeId=${storeId}`)).find((q) => q.name === "Soa").id}/seat`,
      { tableId: other.id, expectedDurationMinutes: 60 },
    );
    assert.equal(seatElsewhere.status, 200, seatElsewhere.text);
    const soa = page.getByTestId("queue-row-Soa");
    await soa.getByRole("button", { name: "Placé", exact: true }).click();
    await page.getByTestId("table-chooser").getByRole("button", { name: "Table VIP", exact: true }).click();
    const refusal = await answerAlert(page, "Ce client a déjà été placé");
    await expectThat(!refusal.includes("Retirer"), `the refused seat reads ${JSON.stringify(refusal)}`);
    await soa.waitFor({ state: "detached", timeout: TIMEOUT });

    const running = (await call("GET", `/tables?storeId=${storeId}`)).filter((t) => t.sessions?.length);
    await expectThat(
      JSON.stringify(running.map((t) => t.name).sort()) === JSON.stringify(["Table 1", "Table 2"]),
      `the tables running are ${running.map((t) => t.name).join(", ")}`,
    );
    await expectThat(
      (await call("GET", `/tables/queue?storeId=${storeId}`)).length === 0,
      "someone is still waiting",
    );
    await finish();
  });

  it("loyalty: a purchase whose answer is lost, corrected from 5 000 to 6 000, is told as recorded once", async () => {
    const { page } = suite.ui;
    const card = () => api(DEMO.staff, "GET", "/loyalty/cards/code/KR-DEMO001");
    const before = (await api(DEMO.staff, "GET", `/loyalty/cards/${(await card()).id}`)).purchases.length;
    await signInToTab(page, suite.ui.url, DEMO.staff, { tab: "MoreTab" });
    await page.getByTestId("more-tile-loyalty").click();
    await page.getByTestId("loyalty-tab-achat").click();
    await slow(page);
    await page.getByTestId("purchase-search").fill("KR-DEMO001");
    await page.getByTestId("purchase-search-button").click();
    const summary = page.getByTestId("card-summary");
    await summary.getByText("KR-DEMO001", { exact: true }).waitFor({ timeout: TIMEOUT });

    const held = await holdPastTimeout(page, {
      method: "POST",
      path: /\/api\/loyalty\/cards\/[^/]+\/purchases$/,
      seed: SEED,
    });
    const amount = page.getByTestId("purchase-amount");
    await amount.fill("5000");
    await page.getByTestId("purchase-add").click();
    await answerAlert(page, LOST);
    await held.stop();
    // The tab left and come back to: the purchase's intent is still the card's.
    await page.getByTestId("loyalty-tab-cartes").click();
    await page.getByTestId("loyalty-tab-achat").click();
    await amount.fill("6000");
    await page.getByTestId("purchase-add").click();
    const told = await answerAlert(page, "est enregistré sur KR-DEMO001");
    await expectThat(/L'achat de 5\s000\sAr est enregistré sur KR-DEMO001/u.test(told), `told ${told}`);
    await expectThat(!/clé|idempotence/u.test(told), `told ${told}`);
    await expectThat((await amount.inputValue()) === "6000", "the amount typed was emptied");

    const purchases = (await api(DEMO.staff, "GET", `/loyalty/cards/${(await card()).id}`)).purchases;
    await expectThat(purchases.length === before + 1, `${purchases.length - before} purchases recorded`);
    await expectThat(
      purchases.some((p) => p.amount === 5000) && !purchases.some((p) => p.amount === 6000),
      `the purchases recorded are ${purchases.map((p) => p.amount).join(", ")}`,
    );
    await finish();
  });

  it("messages: a broadcast whose answer is lost, confirmed again, reaches every customer once", async () => {
    const { page } = suite.ui;
    const outbox = async () =>
      (
        await suite.backend.control("GET", `/__test/outbox?organization=${DEMO.organization}`)
      ).messages.filter((m) => m.kind === "broadcast");
    await signInToTab(page, suite.ui.url, DEMO.admin, { tab: "MoreTab" });
    await page.getByTestId("more-tile-notifs").click();
    await shown(page, "Notifications clients").waitFor({ timeout: TIMEOUT });
    await slow(page);

    const held = await holdPastTimeout(page, {
      method: "POST",
      path: /\/api\/notifications\/send$/,
      seed: SEED,
    });
    const field = page.getByTestId("notification-message");
    await field.fill("Soirée crêpes vendredi");
    const send = async () => {
      await page.getByTestId("notification-send").click();
      await answerAlert(page, "Envoyer à tous les clients ?", "Envoyer");
    };
    await send();
    await answerAlert(page, LOST);
    await held.stop();
    await expectThat((await field.inputValue()) === "Soirée crêpes vendredi", "the message was emptied");
    await send();
    const told = await answerAlert(page, "Message mis en file pour 3 clients.");
    await expectThat(told.includes("déjà envoyé"), `told ${told}`);
    const sent = await outbox();
    await expectThat(sent.length === 3, `${sent.length} messages queued for 3 customers`);
    await finish();
  });
});
