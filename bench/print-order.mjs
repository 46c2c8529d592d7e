// A 20-line order with a logo, from the order in hand in the page to the last ticket accepted by
// the spooler: `printOrder` in the real window, to a private CUPS queue whose device keeps the bytes.
// Run on a display: e2e/host/desktop-session.sh node bench/print-order.mjs [runs]
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildPrintBundle, diamondLogo, loadInPage } from "../e2e/host/print-bundle.mjs";
import { findCupsd, startCups, startListener } from "../e2e/host/print-cups.mjs";
import { launchHost } from "../e2e/host/support.mjs";

const runs = Number(process.argv[2] ?? 10);
const targetMs = 100;

if (!findCupsd()) {
  console.log("skipped: cupsd is not installed");
  process.exit(0);
}

const items = Array.from({ length: 20 }, (_, i) => ({
  name: `Crêpe spéciale n°${i + 1}`,
  price: 4500 + i * 100,
  quantity: 1 + (i % 3),
  options: i % 2 ? [{ id: `o${i}`, name: "Supplément fromage", priceAdjustment: 500 }] : [],
  subtotal: (4500 + i * 100) * (1 + (i % 3)),
}));
const order = {
  id: "bench",
  reference: "CMD-BENCH",
  type: "TAKEAWAY",
  paymentMethod: "CASH",
  paymentStatus: "PAID",
  customerName: "Rasoa",
  customerPhone: "0341234567",
  total: items.reduce((sum, item) => sum + item.subtotal, 0),
  notes: "Sans oignon",
  items,
  status: "PENDING",
  createdAt: new Date().toISOString(),
  createdBy: { fullName: "Hery" },
};

const profile = await mkdtemp(join(tmpdir(), "brunora-bench-print-"));
const cups = await startCups();
const device = await startListener();
let host;
try {
  await cups.addRawQueue("Caisse", device.port);
  host = await launchHost({ env: { CUPS_SERVER: cups.socket }, profile });
  await loadInPage(host.driver, await buildPrintBundle());
  const logo = diamondLogo(200, 100);
  const times = [];
  const builds = [];
  for (let run = 0; run <= runs; run++) {
    const outcome = await host.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       const [order, logo, first] = arguments;
       const P = window.BrunoraPrint;
       if (first) {
         P.savePrinterConfig({ ...P.loadPrinterConfig(), enabled: true, printReceipt: true, printKitchen: true, logoBase64: logo });
         P.setDefaultPrinter(P.addPrinter({ name: "Caisse", type: "USB", widthMM: 80, windowsPrinterName: "Caisse" }).id);
       }
       const start = performance.now();
       P.printOrder(order, {}).then(() => {
         const ms = performance.now() - start;
         // The interface's own share: both tickets built again (the logo raster is kept from the print).
         const built = performance.now();
         P.buildReceiptBytes(order, { restaurantName: "Caisse", headerText: "", footerText: "", showQRCode: false, qrUrl: "", hasLogo: true });
         P.buildKitchenBytes(order);
         done({ ms, buildMs: performance.now() - built, alert: P.alertStore.getCurrent() });
       });`,
      order,
      logo.base64,
      run === 0,
    );
    if (outcome.alert) throw new Error(`print failed: ${outcome.alert.message}`);
    const receipt = await device.nextJob();
    const kitchen = await device.nextJob();
    if (receipt.length < 2500 || kitchen.length === 0) throw new Error("a ticket did not reach the device");
    if (run > 0) {
      // The first run warms the caches up.
      times.push(outcome.ms);
      builds.push(outcome.buildMs);
    }
  }
  times.sort((a, b) => a - b);
  builds.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const worst = times[times.length - 1];
  console.log(
    `print 20-line order with logo (receipt + kitchen) to the spooler: median ${median.toFixed(1)} ms, worst ${worst.toFixed(1)} ms over ${times.length} runs (target: under ${targetMs} ms) ${median < targetMs ? "OK" : "OVER"}`,
  );
  console.log(
    `  of which building both tickets: median ${builds[Math.floor(builds.length / 2)].toFixed(1)} ms; the rest is the logo raster and the two spooler calls`,
  );
} finally {
  await host?.stop();
  await device.close();
  await cups.stop();
  await rm(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
}
