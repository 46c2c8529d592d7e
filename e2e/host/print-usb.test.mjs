// USB printing from the window: the print service's tickets reach a fake USB
// printer, served by umockdev in a process of its own, through the host's real
// libusb layer, byte for byte.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { buildPrintBundle, loadInNode, loadInPage } from "./print-bundle.mjs";
import { fakePrinter, startFakePrinter, usbPrinterEnv } from "./print-usb.mjs";
import { launchHost, waitFor } from "./support.mjs";

const TIME_ZONE = "Indian/Antananarivo";
process.env.TZ = TIME_ZONE;

const order = {
  id: "o-usb",
  reference: "CMD-0201",
  type: "ON_SITE",
  payments: [
    { method: "CASH", amount: 5000 },
    { method: "MVOLA", amount: 4000 },
  ],
  paymentStatus: "PAID",
  customerName: "Client",
  customerPhone: "-",
  total: 9000,
  items: [
    {
      name: "Galette saucisse",
      price: 4500,
      quantity: 2,
      options: [{ id: "m", name: "Moutarde", priceAdjustment: 0 }],
      subtotal: 9000,
    },
  ],
  status: "PENDING",
  createdAt: "2026-06-01T09:15:00.000Z",
};

describe("USB printing from the window", {
  timeout: 120000,
  skip: existsSync(fakePrinter) ? false : "umockdev is not installed (no fake-usb-printer)",
}, () => {
  let printer;
  let host;
  let expected;

  before(async () => {
    printer = await startFakePrinter();
    host = await launchHost({
      env: { TZ: TIME_ZONE, ...usbPrinterEnv(printer) },
    });
    const code = await buildPrintBundle();
    expected = loadInNode(code);
    await loadInPage(host.driver, code);
  });

  after(async () => {
    await host?.stop();
    await printer?.stop();
  });

  test("lists the fake printer", async () => {
    assert.deepEqual(await host.invoke("list_usb_printers"), {
      ok: true,
      value: [{ vendor_id: 0x0416, product_id: 0x5011, name: "Thermal 80mm" }],
    });
  });

  test("printOrder sends the receipt and the kitchen ticket to the printer by its ids", async () => {
    const outcome = await host.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const P = window.BrunoraPrint;
       P.savePrinterConfig({ ...P.loadPrinterConfig(), enabled: true, printReceipt: true, printKitchen: true, logoBase64: "" });
       P.setDefaultPrinter(P.addPrinter({ name: "Thermal 80mm", type: "USB", widthMM: 80, vendorId: "1046", productId: "20497" }).id);
       P.printOrder(arguments[0], {}).then(() => done({ alert: P.alertStore.getCurrent() }));`,
      order,
    );
    assert.deepEqual(outcome, { alert: null });
    const receipt = expected.buildReceiptBytes(order, {
      restaurantName: "Caisse",
      headerText: "",
      footerText: "",
      showQRCode: false,
      qrUrl: "",
      hasLogo: false,
    });
    const kitchen = expected.buildKitchenBytes(order);
    const transfers = await waitFor(
      async () => {
        const list = await printer.transfers();
        return list.flat().length >= receipt.length + kitchen.length && list;
      },
      { what: "both tickets at the printer" },
    );
    assert.deepEqual(transfers.flat(), [...receipt, ...kitchen]);
  });
});
