// The billiard room in a browser against the local back-end: a table started from its card, the
// back-end's clock moved 75 minutes through the test control, the session stopped and billed on its
// order and that order paid from its detail; a waiting customer seated on the table that frees
// first; a booking for a time already past refused before anything is sent.
import assert from "node:assert/strict";
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import { DEMO, startBackend } from "../support/backend.mjs";
import { openInterface } from "../support/browser.mjs";
import { apiOk, apiLogin as login, submitSignIn } from "../support/session.mjs";

const TIMEOUT = 20_000;
const MINUTE = 60_000;
/** Set to a folder to keep pictures of the tables screen. */
const SHOTS = process.env.E2E_SCREENSHOT_DIR;

let backend;
let ui;
let pageErrors;

const api = (method, token, path, body) => apiOk(backend.apiUrl, token, method, path, body);

const apiLogin = (account) => login(backend.apiUrl, account);

const shown = (page, text, options = { exact: true }) =>
  page.getByText(text, options).filter({ visible: true });

/** Local time of day, "HH:mm", as the till shows it. */
const timeOfDay = (ms) => {
  const at = new Date(ms);
  return `${String(at.getHours()).padStart(2, "0")}:${String(at.getMinutes()).padStart(2, "0")}`;
};

async function shot(page, name) {
  if (!SHOTS) return;
  await mkdir(SHOTS, { recursive: true });
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

/** Presses a button of the alert titled `title`. */
async function alertPress(page, title, button) {
  const alert = page.getByRole("alert").filter({ hasText: title });
  await alert.waitFor({ timeout: TIMEOUT });
  await alert.getByRole("button", { name: button, exact: true }).click();
  await alert.waitFor({ state: "detached", timeout: TIMEOUT });
}

/** Signs the cashier in on Analakely and opens a shift from the Tables tab. */
async function openTables(page) {
  await submitSignIn(page, ui.url, DEMO.staff);
  await page.getByText("Choisir un magasin").waitFor({ timeout: TIMEOUT });
  await page.getByText("Analakely", { exact: true }).click();
  await page.getByTestId("tab-TablesTab").click();
  await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });
  await page.getByLabel("Fond de caisse initial (Ar)").filter({ visible: true }).fill("10000");
  await shown(page, "Ouvrir la caisse").click();
  await shown(page, "Tables de billard").waitFor({ timeout: TIMEOUT });
  await page.getByTestId("table-card-Table 1").waitFor({ timeout: TIMEOUT });
}

/** Closes, as another till would, every shift open in the store. */
async function closeShiftsElsewhere(token, storeId) {
  const open = await api("GET", token, `/shifts?status=OPEN&storeId=${storeId}`);
  assert.ok(open.length > 0, "a shift is open");
  for (const shift of open) await api("PATCH", token, `/shifts/${shift.id}/close`, { closingCash: 10000 });
}

/** The till's shift was let go: it says why, then shows the opening. */
async function shiftLetGo(page) {
  await alertPress(page, "Période de travail libérée", "OK");
  await shown(page, "Ouverture de caisse").waitFor({ timeout: TIMEOUT });
}

async function analakely(token) {
  const stores = await api("GET", token, "/stores/me");
  const store = stores.find((s) => s.name === "Analakely");
  assert.ok(store, "the demo store");
  return store.id;
}

describe("tables: sessions, the queue and reservations against the back-end", () => {
  before(async () => {
    backend = await startBackend();
  });

  after(async () => {
    await backend?.stop();
  });

  beforeEach(async () => {
    await backend.reset("demo");
    ui = await openInterface();
    pageErrors = [];
    ui.page.on("pageerror", (error) => pageErrors.push(error));
  });

  afterEach(async () => {
    await ui?.close();
    ui = null;
  });

  it("bills 75 minutes of play on the session's order, which is then paid from its detail", async () => {
    const { page } = ui;
    await openTables(page);
    const card = page.getByTestId("table-card-Table 1");
    await card.getByText("Libre", { exact: true }).waitFor();
    await card.getByRole("button", { name: "Démarrer", exact: true }).click();
    const sheet = page.getByTestId("start-sheet");
    await sheet.getByText("Démarrer Table 1", { exact: true }).waitFor({ timeout: TIMEOUT });
    await sheet.getByRole("radio", { name: "1h30", exact: true }).click();
    await sheet.getByRole("button", { name: "Nouvelle commande", exact: true }).click();
    await card.getByText(/^● Occupée · /).waitFor({ timeout: TIMEOUT });
    await card.getByText(/^Libre dans ~1h30 \(vers \d\d:\d\d\)$/).waitFor();
    await shot(page, "tables-running");

    const token = await apiLogin(DEMO.staff);
    const storeId = await analakely(token);
    const [table] = (await api("GET", token, `/tables?storeId=${storeId}`)).filter(
      (t) => t.name === "Table 1",
    );
    const session = table.sessions[0];
    assert.equal(session.expectedDurationMinutes, 90);

    await backend.control("POST", "/__test/clock", { advanceMs: 75 * MINUTE });
    const health = await api("GET", null, "/health");
    assert.ok(
      Date.parse(health.timestamp) - Date.parse(session.startedAt) >= 75 * MINUTE,
      "/health moved too",
    );

    await card.getByRole("button", { name: "Arrêter & facturer", exact: true }).click();
    await alertPress(page, "Arrêter le billard", "Arrêter & facturer");
    const billed = page.getByRole("alert").filter({ hasText: "Billard facturé" });
    await billed.getByText(/ — 12\s500 Ar ajoutés à la commande\.$/).waitFor({ timeout: TIMEOUT });
    await alertPress(page, "Billard facturé", "Encaisser maintenant");

    const detail = page.getByTestId("order-detail");
    await detail.waitFor({ timeout: TIMEOUT });
    await detail.getByText("Billard Table 1 (1h15)", { exact: false }).first().waitFor({ timeout: TIMEOUT });
    await detail.getByText("◯ Non payée — appuyer pour encaisser", { exact: true }).click();
    await page.getByRole("button", { name: "Espèces", exact: true }).click();
    await detail.getByText("✓ Payée — appuyer pour annuler", { exact: true }).waitFor({ timeout: TIMEOUT });

    const fresh = await apiLogin(DEMO.staff);
    const order = await api("GET", fresh, `/orders/${encodeURIComponent(session.orderId)}`);
    assert.equal(order.paymentStatus, "PAID");
    assert.equal(order.total, 12500);
    assert.deepEqual(
      order.items.map((line) => [line.name, line.subtotal, "menuItemId" in line]),
      [["Billard Table 1 (1h15)", 12500, false]],
    );
    const after = (await api("GET", fresh, `/tables?storeId=${storeId}`)).find((t) => t.name === "Table 1");
    assert.deepEqual(after.sessions, []);
    assert.deepEqual(pageErrors, []);
  });

  it("seats a waiting customer on the table that frees first", async () => {
    const { page } = ui;
    const token = await apiLogin(DEMO.staff);
    const storeId = await analakely(token);
    const tables = await api("GET", token, `/tables?storeId=${storeId}`);
    const byName = Object.fromEntries(tables.map((t) => [t.name, t.id]));
    // Table 2 ends first (30 min), then Table 1 (60), then the VIP table (120).
    for (const [name, minutes] of [
      ["Table 1", 60],
      ["Table 2", 30],
      ["Table VIP", 120],
    ]) {
      await api("POST", token, `/tables/${byName[name]}/sessions/start`, {
        expectedDurationMinutes: minutes,
      });
    }
    await openTables(page);

    await page.getByTestId("queue-add").click();
    await alertPress(page, "Ajouter", "File d'attente");
    const form = page.getByTestId("queue-form");
    await form.getByLabel("Nom *").fill("  Rivo  ");
    await form.getByLabel("Nombre de personnes (optionnel)").fill(" 3 ");
    await form.getByRole("radio", { name: "1h", exact: true }).click();
    await form.getByRole("button", { name: "Ajouter", exact: true }).click();
    await form.waitFor({ state: "detached", timeout: TIMEOUT });

    const row = page.getByTestId("queue-row-Rivo");
    await row.getByText("🕐 Rivo · 3 pers.", { exact: true }).waitFor({ timeout: TIMEOUT });
    // Table 2, at the end of its 30 minutes. The minutes left count down from 30 while the screens
    // are gone through, as long as that takes: at most 30, at least what is left now.
    const table2 = (await api("GET", token, `/tables?storeId=${storeId}`)).find((t) => t.name === "Table 2");
    const endMs = Date.parse(table2.sessions[0].startedAt) + 30 * MINUTE;
    const plan = row.getByText(/^Table 2 dans ~\d+ min \(vers \d\d:\d\d\)$/);
    await plan.waitFor();
    const [, minutesLeft, endsAt] = /~(\d+) min \(vers (\d\d:\d\d)\)/.exec(await plan.textContent());
    assert.equal(endsAt, timeOfDay(endMs));
    assert.ok(
      Number(minutesLeft) <= 30 && Number(minutesLeft) >= Math.round((endMs - Date.now()) / MINUTE),
      `${minutesLeft} min left`,
    );
    await shot(page, "tables-queue");

    // Every table is taken: "Placé" says so.
    await row.getByRole("button", { name: "Placé", exact: true }).click();
    await alertPress(page, "Aucune table libre", "OK");

    // Table 2 is stopped and billed: it is now free for the customer.
    const card2 = page.getByTestId("table-card-Table 2");
    await card2.getByRole("button", { name: "Arrêter & facturer", exact: true }).click();
    await alertPress(page, "Arrêter le billard", "Arrêter & facturer");
    await alertPress(page, "Billard facturé", "Plus tard");
    await row.getByText("Table 2 disponible maintenant", { exact: true }).waitFor({ timeout: TIMEOUT });

    await row.getByRole("button", { name: "Placé", exact: true }).click();
    const chooser = page.getByTestId("table-chooser");
    await chooser.getByText("Choisir une table pour Rivo", { exact: true }).waitFor({ timeout: TIMEOUT });
    await chooser.getByRole("button", { name: "Table 2", exact: true }).click();
    await card2.getByText("👤 Rivo", { exact: true }).waitFor({ timeout: TIMEOUT });
    await row.waitFor({ state: "detached", timeout: TIMEOUT });

    const queue = await api("GET", token, `/tables/queue?storeId=${storeId}`);
    assert.deepEqual(queue, []);
    const seated = (await api("GET", token, `/tables?storeId=${storeId}`)).find((t) => t.name === "Table 2");
    assert.equal(seated.sessions[0].order.customerName, "Rivo");
    assert.equal(seated.sessions[0].expectedDurationMinutes, 60);
    assert.deepEqual(pageErrors, []);
  });

  it("a start and a seating on a shift closed elsewhere let it go and keep the customer waiting", async () => {
    const { page } = ui;
    await openTables(page);
    const token = await apiLogin(DEMO.staff);
    const storeId = await analakely(token);

    await closeShiftsElsewhere(token, storeId);
    const card = page.getByTestId("table-card-Table 1");
    await card.getByRole("button", { name: "Démarrer", exact: true }).click();
    await page
      .getByTestId("start-sheet")
      .getByRole("button", { name: "Nouvelle commande", exact: true })
      .click();
    await shiftLetGo(page);
    const tables = async () =>
      (await api("GET", token, `/tables?storeId=${storeId}`)).find((t) => t.name === "Table 1");
    assert.deepEqual((await tables()).sessions, []);

    // A new shift, a customer waiting, and the shift closed elsewhere again before "Placé".
    await page.getByLabel("Fond de caisse initial (Ar)").filter({ visible: true }).fill("10000");
    await shown(page, "Ouvrir la caisse").click();
    await shown(page, "Tables de billard").waitFor({ timeout: TIMEOUT });
    await api("POST", token, "/tables/queue", { storeId, name: "Rivo", expectedDurationMinutes: 60 });
    await page.getByTestId("tables-reload").click();
    const row = page.getByTestId("queue-row-Rivo");
    await row.waitFor({ timeout: TIMEOUT });
    await closeShiftsElsewhere(token, storeId);
    await row.getByRole("button", { name: "Placé", exact: true }).click();
    await page.getByTestId("table-chooser").getByRole("button", { name: "Table 1", exact: true }).click();
    await shiftLetGo(page);
    const queue = await api("GET", token, `/tables/queue?storeId=${storeId}`);
    assert.deepEqual(
      queue.map((q) => q.name),
      ["Rivo"],
      "the customer is still waiting",
    );
    assert.deepEqual((await tables()).sessions, []);
    assert.deepEqual(pageErrors, []);
  });

  it("refuses a booking for a time already past and sends nothing", async () => {
    const { page } = ui;
    await openTables(page);
    const token = await apiLogin(DEMO.staff);
    const storeId = await analakely(token);

    // A time of day already gone: 08:00 today once it is past 9, else late yesterday evening.
    const now = await page.evaluate(() => {
      const d = new Date();
      const pad = (n) => String(n).padStart(2, "0");
      const day = (x) => `${x.getFullYear()}-${pad(x.getMonth() + 1)}-${pad(x.getDate())}`;
      const french = (x) => `${pad(x.getDate())}/${pad(x.getMonth() + 1)}/${x.getFullYear()}`;
      const yesterday = new Date(d.getFullYear(), d.getMonth(), d.getDate() - 1);
      return {
        today: day(d),
        yesterday: day(yesterday),
        todayFr: french(d),
        yesterdayFr: french(yesterday),
        hour: d.getHours(),
      };
    });
    const date = now.hour >= 9 ? now.todayFr : now.yesterdayFr;
    const [hour, minute] = now.hour >= 9 ? ["08", "00"] : ["23", "45"];

    await page.getByTestId("queue-add").click();
    await alertPress(page, "Ajouter", "Réservation");
    const form = page.getByTestId("reservation-form");
    await form.getByLabel("Nom *").fill("Soa");
    const dateField = form.getByTestId("reservation-date");
    assert.equal(await dateField.inputValue(), now.todayFr, "the form opens on today, the French way");
    // Typed by keyboard, day first: the slashes come by themselves and the year stays as typed.
    await dateField.fill("");
    await dateField.pressSequentially(date.replaceAll("/", ""), { delay: 20 });
    assert.equal(await dateField.inputValue(), date);
    await form.getByTestId("reservation-time").click();
    const picker = page.getByTestId("time-picker");
    // The picker is taller than the window: its "Valider" stays in view below the hours.
    const valider = picker.getByRole("button", { name: "Valider", exact: true });
    const box = await valider.boundingBox();
    assert.ok(box && box.y + box.height <= page.viewportSize().height, "Valider is in view");
    await picker.getByRole("radio", { name: `${hour} h`, exact: true }).click();
    await picker.getByRole("radio", { name: `${minute} min`, exact: true }).click();
    for (const [group, name] of [
      ["Heure", `${hour} h`],
      ["Minutes", `${minute} min`],
    ])
      assert.equal(
        await picker
          .getByRole("radiogroup", { name: group, exact: true })
          .getByRole("radio", { name, exact: true })
          .getAttribute("aria-checked"),
        "true",
        `${name} is marked as chosen in ${group}`,
      );
    await shot(page, "tables-time-picker");
    await valider.click();
    await form.getByText(`${hour}:${minute}`, { exact: true }).waitFor();
    await shot(page, "tables-reservation-form");
    await form.getByRole("button", { name: "Réserver", exact: true }).click();
    await alertPress(page, "Heure passée", "OK");
    // The form stays open with what was typed.
    assert.equal(await form.getByLabel("Nom *").inputValue(), "Soa");

    for (const day of [now.today, now.yesterday]) {
      assert.deepEqual(await api("GET", token, `/tables/reservations?storeId=${storeId}&date=${day}`), []);
    }
    assert.deepEqual(pageErrors, []);
  });
});
