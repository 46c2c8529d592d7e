import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PrinterRecord } from "@/models/printer";
import type { Order } from "@/models/sale";
import { Alert } from "@/utils/Alert";
import { resetHostBridgeForTests } from "@/utils/hostPrinterBridge";
import { clear, StorageKeys, save } from "@/utils/storage";
import {
  buildKitchenBytes,
  buildLogoRasterBytes,
  buildReceiptBytes,
  formatKitchenTicket,
  formatReceiptTicket,
} from "@/utils/ticketFormatter";
import { dismissTicketText, getTicketText } from "@/utils/ticketTextSheet";
import { addPrinter } from "./printerStorage";
import { NO_WINDOWS_QUEUE, printOrder, USB_CABLE_ADVICE } from "./printService";

vi.mock("@/utils/ticketFormatter", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@/utils/ticketFormatter")>();
  return { ...actual, buildLogoRasterBytes: vi.fn() };
});

const order: Order = {
  id: "o1",
  reference: "CMD-7",
  type: "ON_SITE",
  paymentMethod: "CASH",
  paymentStatus: "PAID",
  customerName: "Client",
  customerPhone: "-",
  total: 5000,
  items: [{ name: "Crêpe", price: 5000, quantity: 1, options: [], subtotal: 5000 }],
  status: "PENDING",
  createdAt: "2026-03-05T08:07:00.000Z",
};
const options = {
  restaurantName: "Caisse",
  headerText: "",
  footerText: "",
  showQRCode: false,
  qrUrl: "",
  hasLogo: false,
};

interface Call {
  command: string;
  args: Record<string, unknown>;
}

/** The host's page script, with a command handler of the test's choosing. */
function fakeHost(handle: (call: Call) => Promise<unknown> = async () => null) {
  const calls: Call[] = [];
  const g = globalThis as Record<string, unknown>;
  g.__BRUNORA_HOST__ = true;
  g.__BRUNORA_INTERNALS__ = {
    invoke: (command: string, args: Record<string, unknown> = {}) => {
      const call = { command, args };
      if (command === "get_platform") return Promise.resolve("windows");
      calls.push(call);
      return handle(call);
    },
  };
  return calls;
}

const queuePrinter = (): Omit<PrinterRecord, "id"> => ({
  name: "Caisse",
  type: "USB",
  widthMM: 80,
  windowsPrinterName: "Caisse",
});

let alertSpy: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  clear();
  resetHostBridgeForTests();
  dismissTicketText();
  alertSpy = vi.spyOn(Alert, "alert");
  vi.mocked(buildLogoRasterBytes).mockReset();
});

afterEach(() => {
  const g = globalThis as Record<string, unknown>;
  delete g.__BRUNORA_HOST__;
  delete g.__BRUNORA_INTERNALS__;
  delete (globalThis.navigator as { share?: unknown }).share;
  vi.restoreAllMocks();
});

function alertBodies(): string[] {
  return alertSpy.mock.calls.map((args: unknown[]) => `${args[0]}|${args[1]}`);
}

describe("printOrder over the host", () => {
  it.each([
    {
      name: "automatic printing off and no override",
      stored: { printKitchen: true },
      overrides: {},
      sent: [],
    },
    {
      name: "a manual receipt print with automatic printing off, kitchen on in the settings",
      stored: { enabled: false, printKitchen: true },
      overrides: { printReceipt: true, enabled: true },
      sent: ["receipt", "kitchen"],
    },
    {
      name: "an append's kitchen ticket with automatic printing on",
      stored: { enabled: true },
      overrides: { printKitchen: true, printReceipt: false },
      sent: ["kitchen"],
    },
    {
      name: "both tickets switched off",
      stored: { enabled: true },
      overrides: { printReceipt: false, printKitchen: false },
      sent: [],
    },
  ])("$name", async ({ stored, overrides, sent }) => {
    save(StorageKeys.printerConfig, stored);
    addPrinter(queuePrinter());
    const calls = fakeHost();
    await printOrder(order, overrides);
    const expected = { receipt: buildReceiptBytes(order, options), kitchen: buildKitchenBytes(order) };
    expect(calls).toEqual(
      sent.map((which) => ({
        command: "windows_print_raw",
        args: { printerName: "Caisse", data: expected[which as keyof typeof expected] },
      })),
    );
    expect(alertSpy).not.toHaveBeenCalled();
  });

  it("puts the logo raster in front of the receipt only", async () => {
    save(StorageKeys.printerConfig, { enabled: true, printKitchen: true, logoBase64: "iVBORw0KGgo=" });
    addPrinter(queuePrinter());
    vi.mocked(buildLogoRasterBytes).mockResolvedValue([0x1b, 0x40, 0x1b, 0x61, 0x01, 0x1d, 0x76, 0x30]);
    const calls = fakeHost();
    await printOrder(order, {});
    expect(buildLogoRasterBytes).toHaveBeenCalledWith("iVBORw0KGgo=", 200);
    expect(calls.map((c) => c.args.data)).toEqual([
      [
        0x1b,
        0x40,
        0x1b,
        0x61,
        0x01,
        0x1d,
        0x76,
        0x30,
        ...buildReceiptBytes(order, { ...options, hasLogo: true }),
      ],
      buildKitchenBytes(order),
    ]);
  });

  it("a corrupt logo: the receipt is printed again without it, the kitchen ticket still prints, one alert", async () => {
    save(StorageKeys.printerConfig, { enabled: true, printKitchen: true, logoBase64: "pas une image" });
    addPrinter(queuePrinter());
    vi.mocked(buildLogoRasterBytes).mockRejectedValue(new Error("Impossible de décoder le logo"));
    const calls = fakeHost();
    await printOrder(order, {});
    expect(calls.map((c) => c.args.data)).toEqual([
      buildReceiptBytes(order, { ...options, hasLogo: true }),
      buildKitchenBytes(order),
    ]);
    expect(alertBodies()).toEqual([
      "Imprimante non disponible|La commande est bien enregistrée.\nTicket caisse (logo) : Impossible de décoder le logo",
    ]);
  });

  it("two failures: both tickets are attempted and one alert names both", async () => {
    save(StorageKeys.printerConfig, { enabled: true, printKitchen: true });
    addPrinter(queuePrinter());
    const calls = fakeHost(async (call) => {
      throw call.command === "windows_print_raw"
        ? "Échec de l'envoi des données au spooler d'impression"
        : "?";
    });
    await printOrder(order, {});
    expect(calls).toHaveLength(2);
    expect(alertSpy).toHaveBeenCalledTimes(1);
    expect(alertSpy.mock.calls[0]).toEqual([
      "Imprimante non disponible",
      "La commande est bien enregistrée.\nTicket caisse : Échec de l'envoi des données au spooler d'impression\nTicket cuisine : Échec de l'envoi des données au spooler d'impression",
      [{ text: "OK" }],
    ]);
  });

  it("a ticket that cannot be built is named in the alert and the other one still prints", async () => {
    save(StorageKeys.printerConfig, { enabled: true, printKitchen: true });
    addPrinter(queuePrinter());
    const calls = fakeHost();
    const broken = { ...order };
    Object.defineProperty(broken, "total", {
      get() {
        throw new Error("total illisible");
      },
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    await printOrder(broken, {});
    expect(calls.map((c) => c.args.data)).toEqual([buildKitchenBytes(order)]);
    expect(alertBodies()).toEqual([
      "Imprimante non disponible|La commande est bien enregistrée.\nTicket caisse : total illisible",
    ]);
  });

  it.each([
    { reason: "LIBUSB_ERROR: failed to connected", cable: true },
    { reason: "printer not initialized", cable: true },
    { reason: "Device list is empty", cable: true },
    { reason: "can not find printer", cable: true },
    { reason: "Imprimante USB introuvable — vérifiez le branchement", cable: false },
    { reason: "Aucun endpoint bulk OUT trouvé sur cette imprimante", cable: false },
  ])("the USB reason $reason", async ({ reason, cable }) => {
    save(StorageKeys.printerConfig, { enabled: true });
    addPrinter({ name: "Ticket USB", type: "USB", widthMM: 58, vendorId: "1046", productId: "20497" });
    const calls = fakeHost(async () => {
      throw reason;
    });
    await printOrder(order, {});
    expect(calls[0]).toMatchObject({ command: "usb_print_raw", args: { vendorId: 1046, productId: 20497 } });
    expect(alertBodies()).toEqual([
      `Imprimante non disponible|La commande est bien enregistrée.\nTicket caisse : ${cable ? USB_CABLE_ADVICE : reason}`,
    ]);
  });

  it.each([
    {
      name: "a USB printer with neither queue nor ids",
      printer: { name: "X", type: "USB" as const, widthMM: 80 },
      reason: NO_WINDOWS_QUEUE,
    },
    {
      name: "a network printer",
      printer: { name: "X", type: "NET" as const, widthMM: 80, host: "10.0.0.9", port: 9100 },
      reason: "Module NET non disponible — rebuild requis",
    },
    {
      name: "a Bluetooth printer",
      printer: { name: "X", type: "BT" as const, widthMM: 80, macAddress: "00:11" },
      reason: "Module BT non disponible — rebuild requis",
    },
  ])("$name cannot print here", async ({ printer, reason }) => {
    save(StorageKeys.printerConfig, { enabled: true });
    addPrinter(printer);
    const calls = fakeHost();
    await printOrder(order, {});
    expect(calls).toEqual([]);
    expect(alertBodies()).toEqual([
      `Imprimante non disponible|La commande est bien enregistrée.\nTicket caisse : ${reason}`,
    ]);
  });

  it("outside the host a USB printer takes the mobile route, which this build lacks", async () => {
    save(StorageKeys.printerConfig, { enabled: true });
    addPrinter(queuePrinter());
    await printOrder(order, {});
    expect(alertBodies()).toEqual([
      "Imprimante non disponible|La commande est bien enregistrée.\nTicket caisse : Module USB non disponible — rebuild requis",
    ]);
  });

  it("two calls at once never have two jobs at one printer", async () => {
    save(StorageKeys.printerConfig, { enabled: true, printKitchen: true });
    addPrinter(queuePrinter());
    let inFlight = 0;
    let most = 0;
    const calls = fakeHost(async () => {
      inFlight++;
      most = Math.max(most, inFlight);
      await new Promise((ok) => setTimeout(ok, 5));
      inFlight--;
      return null;
    });
    await Promise.all([printOrder(order, {}), printOrder({ ...order, reference: "CMD-8" }, {})]);
    expect(calls).toHaveLength(4);
    expect(most).toBe(1);
    // Each call's receipt goes before its kitchen ticket.
    const second = { ...order, reference: "CMD-8" };
    const index = (data: number[]) =>
      calls.findIndex((c) => JSON.stringify(c.args.data) === JSON.stringify(data));
    for (const o of [order, second]) {
      const receipt = index(buildReceiptBytes(o, options));
      expect(receipt).toBeGreaterThanOrEqual(0);
      expect(receipt).toBeLessThan(index(buildKitchenBytes(o)));
    }
  });
});

describe("printOrder without a printer", () => {
  const texts = () => [formatReceiptTicket(order, "Caisse"), formatKitchenTicket(order)];

  it("offers the receipt text, then the kitchen text, to the share sheet", async () => {
    save(StorageKeys.printerConfig, { enabled: true, printKitchen: true });
    const share = vi.fn(async () => {});
    Object.assign(globalThis.navigator, { share });
    await printOrder(order, {});
    expect(share.mock.calls).toEqual(texts().map((text) => [{ title: "Impression ticket", text }]));
    expect(getTicketText()).toBeNull();
    expect(alertSpy).not.toHaveBeenCalled();
  });

  it.each([
    { name: "an AbortError", failure: Object.assign(new Error("Share canceled"), { name: "AbortError" }) },
    { name: "the platform's cancel text", failure: "The user did not share" },
  ])("a cancelled share ($name) is silent and offers nothing more", async ({ failure }) => {
    save(StorageKeys.printerConfig, { enabled: true, printKitchen: true });
    const share = vi.fn(() => Promise.reject(failure));
    Object.assign(globalThis.navigator, { share });
    await printOrder(order, {});
    expect(share).toHaveBeenCalledTimes(1);
    expect(getTicketText()).toBeNull();
    expect(alertSpy).not.toHaveBeenCalled();
  });

  it("a refused share shows the texts in our own sheet", async () => {
    save(StorageKeys.printerConfig, { enabled: true, printKitchen: true });
    const share = vi.fn(() =>
      Promise.reject(Object.assign(new Error("denied"), { name: "NotAllowedError" })),
    );
    Object.assign(globalThis.navigator, { share });
    await printOrder(order, {});
    expect(getTicketText()?.text).toBe(texts().join("\n\n"));
  });

  it("no share sheet at all shows the texts in our own sheet", async () => {
    save(StorageKeys.printerConfig, { enabled: true });
    await printOrder(order, {});
    expect(getTicketText()).toMatchObject({ title: "Aucune imprimante — texte du ticket", text: texts()[0] });
    expect(alertSpy).not.toHaveBeenCalled();
  });
});
