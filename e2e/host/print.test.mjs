// Spooler printing from the page through the real window: a ticket sent with
// windows_print_raw reaches a private CUPS queue byte for byte, and so do the tickets that the
// interface's print service makes of an order.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { buildPrintBundle, diamondLogo, loadInNode, loadInPage } from "./print-bundle.mjs";
import { findCupsd, startCups, startListener } from "./print-cups.mjs";
import { launchHost } from "./support.mjs";

const cupsd = findCupsd();
// The tickets print local times: the window and the expected bytes use the same zone.
const TIME_ZONE = "Indian/Antananarivo";
process.env.TZ = TIME_ZONE;

const order = {
  id: "o-e2e",
  reference: "CMD-0107",
  type: "TAKEAWAY",
  paymentMethod: "CASH",
  paymentStatus: "PAID",
  customerName: "Rasoa",
  customerPhone: "0341234567",
  total: 16000,
  notes: "Sans oignon",
  items: [
    {
      name: "Crêpe complète",
      price: 6500,
      quantity: 2,
      options: [
        { id: "a", name: "Œuf", priceAdjustment: 500 },
        { id: "b", name: "Fromage râpé", priceAdjustment: 1000 },
      ],
      subtotal: 13000,
    },
    { name: "Jus de litchi", price: 3000, quantity: 1, options: [], subtotal: 3000 },
  ],
  status: "PENDING",
  createdAt: "2026-03-05T08:07:00.000Z",
  createdBy: { fullName: "Hery" },
  store: { name: "Port", address: "Rue du Port" },
};
const receiptOptions = {
  restaurantName: "Caisse",
  headerText: "",
  footerText: "",
  showQRCode: false,
  qrUrl: "",
  hasLogo: false,
};

/** Runs `printOrder` in the page with these settings and default printer; answers the alert shown, if any. */
function printInPage(driver, { config, printer, orders }, device) {
  device.jobs.length = 0;
  return driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const [config, printer, orders] = arguments;
     const P = window.BrunoraPrint;
     P.savePrinterConfig({ ...P.loadPrinterConfig(), ...config });
     P.setDefaultPrinter(P.addPrinter(printer).id);
     P.alertStore.dismissAlert();
     Promise.all(orders.map((o) => P.printOrder(o, {}))).then(
       () => done({ alert: P.alertStore.getCurrent() }),
       (error) => done({ error: String(error) }),
     );`,
    config,
    printer,
    orders,
  );
}

describe("spooler printing from the window", {
  timeout: 120000,
  skip: cupsd ? false : "cupsd is not installed",
}, () => {
  let cups;
  let device;
  let host;
  let profile;

  before(async () => {
    profile = await mkdtemp(join(tmpdir(), "brunora-print-"));
    cups = await startCups();
    device = await startListener();
    await cups.addRawQueue("Caisse", device.port);
    host = await launchHost({ env: { CUPS_SERVER: cups.socket, TZ: TIME_ZONE }, profile });
  });

  after(async () => {
    // Each step runs even when an earlier one fails, so that no scheduler outlives the test.
    const steps = [
      () => host?.stop(),
      () => device?.close(),
      () => cups?.stop(),
      // The window's helper processes may still be writing their caches for a moment.
      () => profile && rm(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }),
    ];
    const failures = [];
    for (const step of steps)
      await Promise.resolve()
        .then(step)
        .catch((error) => failures.push(error));
    if (failures.length > 0) throw failures[0];
  });

  test("lists the scheduler's queues", async () => {
    assert.deepEqual(await host.invoke("list_windows_printers"), { ok: true, value: [{ name: "Caisse" }] });
  });

  test("a ticket reaches the queue's device byte for byte", async () => {
    const ticket = [0x1b, 0x40, ...Array.from({ length: 256 }, (_, i) => i), 0x0a, 0x1d, 0x56, 0x00];
    assert.deepEqual(await host.invoke("windows_print_raw", { printerName: "Caisse", data: ticket }), {
      ok: true,
      value: null,
    });
    assert.deepEqual([...(await device.nextJob())], ticket);
  });

  test("an unknown queue is rejected with the system's text and code", async () => {
    const outcome = await host.invoke("windows_print_raw", { printerName: "Bar", data: [0x1b, 0x40] });
    assert.equal(outcome.ok, false);
    assert.equal(outcome.type, "string");
    assert.match(
      outcome.error,
      /^Imprimante Windows introuvable ou inaccessible : .+ \(0x8007[0-9A-F]{4}\)$/,
    );
  });

  describe("the print service in the window", () => {
    let expected;

    before(async () => {
      const code = await buildPrintBundle();
      expected = loadInNode(code);
      await loadInPage(host.driver, code);
    });

    const queue = { name: "Caisse", type: "USB", widthMM: 80, windowsPrinterName: "Caisse" };

    test("printOrder sends the receipt with its logo, then the kitchen ticket, byte for byte", async () => {
      const logo = diamondLogo();
      const outcome = await printInPage(
        host.driver,
        {
          config: { enabled: true, printReceipt: true, printKitchen: true, logoBase64: logo.base64 },
          printer: queue,
          orders: [order],
        },
        device,
      );
      assert.deepEqual(outcome, { alert: null });
      const raster = expected.packLogoRaster(logo.surface, logo.bytesPerRow, logo.height);
      assert.deepEqual(
        raster.slice(0, 13),
        [0x1b, 0x40, 0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30, 0x00, 15, 0, 60, 0],
      );
      const receipt = expected.buildReceiptBytes(order, { ...receiptOptions, hasLogo: true });
      assert.deepEqual([...(await device.nextJob())], [...raster, ...receipt]);
      assert.deepEqual([...(await device.nextJob())], expected.buildKitchenBytes(order));
    });

    test("two orders printed at once reach the queue as four whole tickets", async () => {
      const second = { ...order, reference: "CMD-0108", items: order.items.slice(1), total: 3000 };
      const outcome = await printInPage(
        host.driver,
        {
          config: { enabled: true, printReceipt: true, printKitchen: true, logoBase64: "" },
          printer: queue,
          orders: [order, second],
        },
        device,
      );
      assert.deepEqual(outcome, { alert: null });
      const jobs = [];
      for (let i = 0; i < 4; i++) jobs.push(JSON.stringify([...(await device.nextJob())]));
      const wanted = [order, second].flatMap((o) => [
        JSON.stringify(expected.buildReceiptBytes(o, receiptOptions)),
        JSON.stringify(expected.buildKitchenBytes(o)),
      ]);
      assert.deepEqual([...jobs].sort(), [...wanted].sort());
      for (const o of [order, second]) {
        const receipt = jobs.indexOf(JSON.stringify(expected.buildReceiptBytes(o, receiptOptions)));
        assert.ok(receipt < jobs.indexOf(JSON.stringify(expected.buildKitchenBytes(o))), "receipt first");
      }
    });

    test("an unknown queue: both tickets are tried and one alert says the order is saved", async () => {
      const outcome = await printInPage(
        host.driver,
        {
          config: { enabled: true, printReceipt: true, printKitchen: true, logoBase64: "" },
          printer: { ...queue, name: "Bar", windowsPrinterName: "Bar" },
          orders: [order],
        },
        device,
      );
      assert.equal(outcome.alert?.title, "Imprimante non disponible");
      assert.match(
        outcome.alert?.message ?? "",
        /^La commande est bien enregistrée\.\nTicket caisse : Imprimante Windows introuvable ou inaccessible : .+\nTicket cuisine : Imprimante Windows introuvable ou inaccessible : .+$/,
      );
      assert.equal(device.jobs.length, 0);
    });

    test("a logo that cannot be decoded: the receipt prints without it and the alert names the logo", async () => {
      const outcome = await printInPage(
        host.driver,
        {
          config: {
            enabled: true,
            printReceipt: true,
            printKitchen: true,
            logoBase64: "cGFzIHVuZSBpbWFnZQ==",
          },
          printer: queue,
          orders: [order],
        },
        device,
      );
      assert.deepEqual(
        [outcome.alert?.title, outcome.alert?.message],
        [
          "Imprimante non disponible",
          "La commande est bien enregistrée.\nTicket caisse (logo) : Impossible de décoder le logo",
        ],
      );
      assert.deepEqual(
        [...(await device.nextJob())],
        expected.buildReceiptBytes(order, { ...receiptOptions, hasLogo: true }),
      );
      assert.deepEqual([...(await device.nextJob())], expected.buildKitchenBytes(order));
    });
  });
});
