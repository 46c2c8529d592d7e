// A sale at the counter in the real host window against the local back-end, driven through the
// app's own screens: sign in, open a shift, sell two items (one with options) paid in cash with
// change; the tickets that reach the private CUPS queue, and a fake USB printer, are exactly the
// bytes the ticket builders make of the order the back-end stored. With the queue stopped the
// cashier is told the order is saved, and it is.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { DEMO, startBackend } from "../support/backend.mjs";
import { buildPrintBundle, loadInNode } from "./print-bundle.mjs";
import { findCupsd, startCups, startListener } from "./print-cups.mjs";
import { fakePrinter, startFakePrinter, usbPrinterEnv } from "./print-usb.mjs";
import { e2eHostBinary, launchHost, shownElement, sleep, waitFor } from "./support.mjs";

// The tickets print local times: the window and the expected bytes use the same zone.
const TIME_ZONE = "Indian/Antananarivo";
process.env.TZ = TIME_ZONE;
const TIMEOUT = 20_000;
const RESTAURANT = "Crêperie du Port";
const money = (value) => `${new Intl.NumberFormat("fr-MG").format(value)} Ar`;

const receiptOptions = {
  restaurantName: RESTAURANT,
  headerText: "",
  footerText: "",
  showQRCode: false,
  qrUrl: "",
  hasLogo: false,
};

const quoted = (text) => (text.includes('"') ? `'${text}'` : `"${text}"`);

/** The first element on screen that the locator finds, once it takes presses. */
function shown(driver, locator, what) {
  return shownElement(driver, locator, what, { timeout: TIMEOUT });
}

const byTestId = (id) => By.css(`[data-testid=${quoted(id)}]`);
const byLabel = (label) => By.css(`[aria-label=${quoted(label)}]`);
// The innermost element with that whole text: a click on it lands on the text itself, which a
// wider container of the same text (a row of buttons) does not promise.
const byText = (text) =>
  By.xpath(`//*[normalize-space(.)=${quoted(text)} and not(*[normalize-space(.)=${quoted(text)}])]`);
const byTextStart = (text) => By.xpath(`//*[starts-with(text(), ${quoted(text)})]`);

async function press(driver, locator, what) {
  await (await shown(driver, locator, what)).click();
}

async function type(driver, locator, text, what) {
  const field = await shown(driver, locator, what);
  await field.clear();
  await field.sendKeys(text);
}

/** Waits until nothing the locator finds is on screen. */
function gone(driver, locator, what) {
  return waitFor(
    async () => {
      for (const element of await driver.findElements(locator)) {
        if (await element.isDisplayed().catch(() => false)) return false;
      }
      return true;
    },
    { timeout: TIMEOUT, what: `${what} to go` },
  );
}

/** Stores the printer settings and one default printer, as the printer screen does. */
async function configurePrinter(driver, printer) {
  await driver.executeScript(
    `const [config, printer] = arguments;
     localStorage.setItem("printer_config", JSON.stringify(config));
     localStorage.setItem("printer_store_v2", JSON.stringify({ printers: [printer], defaultId: printer.id }));`,
    {
      enabled: true,
      printReceipt: true,
      printKitchen: true,
      restaurantName: RESTAURANT,
      headerText: "",
      footerText: "",
      showQRCode: false,
      qrUrl: "",
      showLoyaltyPoints: false,
      logoBase64: "",
      logoWidth: 0,
      logoHeight: 0,
    },
    { id: "1767225600000", widthMM: 80, ...printer },
  );
}

/** Signs the cashier in, picks the demo store and opens a shift with a float. */
async function signInAndOpenShift(driver) {
  await type(driver, byTestId("login-organization"), DEMO.organization, "the organisation field");
  await type(driver, byTestId("login-email"), DEMO.staff.email, "the e-mail field");
  await type(driver, byTestId("login-password"), DEMO.staff.password, "the password field");
  await press(driver, byTestId("login-submit"), "the sign-in button");
  await shown(driver, byText("Choisir un magasin"), "the store list");
  await press(driver, byText("Analakely"), "the demo store");
  await press(driver, byTestId("tab-POSTab"), "the till tab");
  await shown(driver, byText("Ouverture de caisse"), "the shift opening");
  await type(driver, byLabel("Fond de caisse initial (Ar)"), "50000", "the float field");
  await press(driver, byText("Ouvrir la caisse"), "the opening button");
  await shown(driver, byText("Coca 33 cl"), "the menu");
}

/** A drink and a crêpe with its buckwheat option, paid 20 000 Ar in cash; answers the reference. */
async function sell(driver) {
  await press(driver, byText("Coca 33 cl"), "the drink");
  await press(driver, byText("Complète"), "the crêpe");
  const picker = await shown(driver, byTestId("modifier-picker"), "the option picker");
  await (await picker.findElement(byText("Sarrasin"))).click();
  await press(driver, byTestId("picker-add"), "the picker's add button");
  await gone(driver, byTestId("modifier-picker"), "the picker");
  await shown(driver, byText("1× Complète"), "the crêpe in the cart");
  await press(driver, byTestId("cart-checkout"), "the checkout button");
  await type(driver, byLabel("Reçu"), "20 000", "the received field");
  await shown(driver, byText(`Rendu : ${money(4500)}`), "the change");
  await press(driver, byText(`Valider — ${money(15500)}`), "the submit button");
  const reference = await shown(driver, byTestId("sale-reference"), "the sale's reference");
  return (await reference.getText()).trim();
}

async function newSale(driver) {
  await press(driver, byText("Nouvelle vente"), "the new sale button");
  await gone(driver, byTestId("sale-confirm"), "the sale confirmation");
}

/** The back-end's record of the sale with that reference, read as the cashier. */
async function storedOrder(backend, reference) {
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
  const get = async (path) => {
    const answer = await fetch(`${backend.apiUrl}${path}`, {
      headers: { Authorization: `Bearer ${accessToken}` },
    });
    assert.equal(answer.status, 200, `GET ${path}`);
    return (await answer.json()).data;
  };
  const matching = (await get("/orders")).filter((order) => order.reference === reference);
  assert.equal(matching.length, 1, `exactly one order ${reference}`);
  const order = await get(`/orders/${encodeURIComponent(matching[0].id)}`);
  assert.equal(order.paymentMethod, "CASH");
  assert.equal(order.paymentStatus, "PAID");
  assert.equal(order.total, 15500);
  assert.deepEqual(
    order.items.map((line) => [line.name, line.quantity, line.options.map((o) => o.name)]),
    [
      ["Coca 33 cl", 1, []],
      ["Complète", 1, ["Sarrasin"]],
    ],
  );
  return order;
}

/** Runs each step even when an earlier one fails; throws the first failure. */
async function closeAll(steps) {
  const failures = [];
  for (const step of steps)
    await Promise.resolve()
      .then(step)
      .catch((error) => failures.push(error));
  if (failures.length > 0) throw failures[0];
}

describe("a sale in the host window", {
  timeout: 300_000,
  skip: existsSync(e2eHostBinary) ? false : "no host built with the end-to-end interface (scripts/test.sh)",
}, () => {
  let backend;
  let tickets;

  before(async () => {
    backend = await startBackend();
    tickets = loadInNode(await buildPrintBundle());
  });

  after(() => closeAll([() => backend?.stop()]));

  describe("printing to the spooler's queue", {
    skip: findCupsd() ? false : "cupsd is not installed",
  }, () => {
    let cups;
    let device;
    let host;
    let profile;

    before(async () => {
      await backend.reset("demo");
      profile = await mkdtemp(join(tmpdir(), "brunora-sale-"));
      cups = await startCups();
      device = await startListener();
      await cups.addRawQueue("Caisse", device.port);
      host = await launchHost({
        binary: e2eHostBinary,
        env: { CUPS_SERVER: cups.socket, TZ: TIME_ZONE },
        profile,
      });
      await configurePrinter(host.driver, { name: "Caisse", type: "USB", windowsPrinterName: "Caisse" });
    });

    after(() =>
      closeAll([
        () => host?.stop(),
        () => device?.close(),
        () => cups?.stop(),
        () => profile && rm(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }),
      ]),
    );

    test("the receipt and the kitchen ticket of the stored order reach the queue byte for byte", async () => {
      const { driver } = host;
      await signInAndOpenShift(driver);
      const reference = await sell(driver);
      const order = await storedOrder(backend, reference);
      assert.deepEqual([...(await device.nextJob())], tickets.buildReceiptBytes(order, receiptOptions));
      assert.deepEqual([...(await device.nextJob())], tickets.buildKitchenBytes(order));
      // Nothing else follows.
      await sleep(500);
      assert.equal(device.jobs.length, 0);
      assert.equal(await driver.findElements(byText("Imprimante non disponible")).then((e) => e.length), 0);
      await newSale(driver);
    });

    test("with the queue stopped the cashier is told the order is saved, and it is", async () => {
      const { driver } = host;
      await cups.stopQueue("Caisse");
      const reference = await sell(driver);
      await shown(driver, byText("Imprimante non disponible"), "the printer alert");
      const message = await (
        await shown(driver, byTextStart("La commande est bien enregistrée."), "the alert's text")
      ).getText();
      assert.match(message, /^La commande est bien enregistrée\.\nTicket caisse : .+\nTicket cuisine : .+$/);
      await storedOrder(backend, reference);
      assert.equal(device.jobs.length, 0);
      await press(driver, byText("OK"), "the alert's button");
      await gone(driver, byText("Imprimante non disponible"), "the printer alert");
      await newSale(driver);
    });
  });

  describe("printing to a USB printer", {
    skip: existsSync(fakePrinter) ? false : "umockdev is not installed (no fake-usb-printer)",
  }, () => {
    let printer;
    let host;

    before(async () => {
      await backend.reset("demo");
      printer = await startFakePrinter();
      host = await launchHost({ binary: e2eHostBinary, env: { TZ: TIME_ZONE, ...usbPrinterEnv(printer) } });
      await configurePrinter(host.driver, {
        name: "Thermal 80mm",
        type: "USB",
        vendorId: String(0x0416),
        productId: String(0x5011),
      });
    });

    after(() => closeAll([() => host?.stop(), () => printer?.stop()]));

    test("the receipt and the kitchen ticket of the stored order reach the printer byte for byte", async () => {
      const { driver } = host;
      await signInAndOpenShift(driver);
      const reference = await sell(driver);
      const order = await storedOrder(backend, reference);
      const wanted = [
        ...tickets.buildReceiptBytes(order, receiptOptions),
        ...tickets.buildKitchenBytes(order),
      ];
      const transfers = await waitFor(
        async () => {
          const list = await printer.transfers();
          return list.flat().length >= wanted.length && list;
        },
        { timeout: TIMEOUT, what: "both tickets at the printer" },
      );
      assert.deepEqual(transfers.flat(), wanted);
    });
  });
});
