// Spooler printing from the page through the real window: a ticket sent with
// windows_print_raw reaches a private CUPS queue byte for byte.
import assert from "node:assert/strict";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { findCupsd, startCups, startListener } from "./print-cups.mjs";
import { launchHost } from "./support.mjs";

const cupsd = findCupsd();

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
    host = await launchHost({ env: { CUPS_SERVER: cups.socket }, profile });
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
});
