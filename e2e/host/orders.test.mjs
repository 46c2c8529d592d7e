// The desktop order watcher in the real host window against the local back-end: once a store user's
// tabs show, a web order placed afterwards is announced exactly once through the desktop's
// notification server (a fake one on the private session bus), an order eaten on site never, and
// the next polls stay silent.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { DEMO, startBackend } from "../support/backend.mjs";
import {
  e2eHostBinary,
  launchHost,
  shownElement,
  sleep,
  startNotificationServer,
  waitFor,
} from "./support.mjs";

const TIMEOUT = 20_000;
// One poll period of the watcher, with room for a slow answer.
const POLL_BOUND = 15_000;

const byTestId = (id) => By.css(`[data-testid="${id}"]`);
const byText = (text) =>
  By.xpath(`//*[normalize-space(.)="${text}" and not(*[normalize-space(.)="${text}"])]`);

/** The first element on screen that the locator finds, once it takes presses. */
function shown(driver, locator, what) {
  return shownElement(driver, locator, what, { timeout: TIMEOUT });
}

async function type(driver, locator, text, what) {
  const field = await shown(driver, locator, what);
  await field.clear();
  await field.sendKeys(text);
}

/** How many polls of the pending orders have been answered so far, as the page's timings tell. */
const pollsAnswered = (driver) =>
  driver.executeScript(
    `return performance.getEntriesByType("resource")
       .filter((entry) => entry.name.includes("/orders?status=PENDING&storeId=")).length;`,
  );

/** The id of the demo store the cashier picked, read through the API. */
async function demoStoreId(backend) {
  const login = await fetch(`${backend.apiUrl}/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      email: DEMO.staff.email,
      password: DEMO.staff.password,
      organization: DEMO.organization,
    }),
  });
  assert.equal(login.status, 200, "demo sign-in");
  const { accessToken } = await login.json();
  const stores = await fetch(`${backend.apiUrl}/stores/me`, {
    headers: { Authorization: `Bearer ${accessToken}` },
  });
  const store = (await stores.json()).data.find((s) => s.name === "Analakely");
  assert.ok(store, "the demo store");
  return store.id;
}

async function seed(backend, storeId, order) {
  const { order: seeded } = await backend.control("POST", "/__test/orders", {
    organization: DEMO.organization,
    paymentStatus: "UNPAID",
    storeId,
    ...order,
  });
  return seeded;
}

describe("new web orders announced in the host window", {
  timeout: 180_000,
  skip: existsSync(e2eHostBinary) ? false : "no host built with the end-to-end interface (scripts/test.sh)",
}, () => {
  let backend;
  let notifications;
  let host;

  before(async () => {
    backend = await startBackend();
    await backend.reset("demo");
    notifications = await startNotificationServer();
    host = await launchHost({ binary: e2eHostBinary });
  });

  after(async () => {
    await host?.stop();
    await notifications?.stop();
    await backend?.stop();
  });

  test("announces a delivery order once with its reference, customer, type and total", async () => {
    const { driver } = host;
    await type(driver, byTestId("login-organization"), DEMO.organization, "the organisation field");
    await type(driver, byTestId("login-email"), DEMO.staff.email, "the e-mail field");
    await type(driver, byTestId("login-password"), DEMO.staff.password, "the password field");
    await (await shown(driver, byTestId("login-submit"), "the sign-in button")).click();
    await (await shown(driver, byText("Analakely"), "the store list")).click();
    await shown(driver, byTestId("tab-OrdersTab"), "the tabs");
    // The first answer only sets what is already pending: the orders come after it.
    await waitFor(async () => (await pollsAnswered(driver)) >= 1, {
      timeout: POLL_BOUND,
      what: "the first poll",
    });
    await sleep(300);
    assert.equal(notifications.shown.length, 0, "the orders pending at start are not announced");

    const storeId = await demoStoreId(backend);
    await seed(backend, storeId, {
      type: "ON_SITE",
      customerName: "Table Web",
      items: [{ name: "Coca 33 cl", price: 3500, quantity: 1 }],
    });
    const delivery = await seed(backend, storeId, {
      type: "DELIVERY",
      customerName: "Hery Web",
      customerPhone: "+261340000011",
      deliveryAddress: "Lot II A 12, Analakely",
      deliveryFee: 3000,
      items: [{ name: "Complète", price: 12000, quantity: 2 }],
    });

    const notice = await notifications.next(1, POLL_BOUND);
    assert.equal(notice.summary, "\u{1F95E} Nouvelle commande");
    assert.equal(notice.body, `${delivery.reference} \u00b7 Hery Web \u00b7 Livraison \u00b7 27\u202f000 Ar`);

    // The next poll sees the same orders and says nothing more.
    const announcedBy = await pollsAnswered(driver);
    await waitFor(async () => (await pollsAnswered(driver)) > announcedBy, {
      timeout: POLL_BOUND,
      what: "the next poll",
    });
    await sleep(500);
    assert.deepEqual(
      notifications.shown.map((n) => n.summary),
      ["\u{1F95E} Nouvelle commande"],
    );
  });
});
