/**
 * The one entry through which the till and the order list print an order's tickets, and the route
 * of one ticket to one printer. Printing never fails towards its caller: what went wrong is told in
 * one alert, which always starts by saying that the order is saved.
 */
import type { PrinterConfig, PrinterRecord, PrintJob, PrintOverrides } from "@/models/printer";
import type { Order } from "@/models/sale";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";
import {
  getHostPlatform,
  isDesktopHost,
  printRawViaHostUsb,
  printRawViaWindowsSpooler,
} from "@/utils/hostPrinterBridge";
import {
  buildKitchenBytes,
  buildLogoRasterBytes,
  buildReceiptBytes,
  formatKitchenTicket,
  formatReceiptTicket,
  type TicketOptions,
} from "@/utils/ticketFormatter";
import { showTicketText } from "@/utils/ticketTextSheet";
import { getDefaultPrinter, loadPrinterConfig } from "./printerStorage";

/** The widest logo raster sent, in dots. */
export const LOGO_MAX_DOTS = 200;

export const PRINT_ALERT_TITLE = "Imprimante non disponible";
export const ORDER_SAVED = "La commande est bien enregistrée.";
export const USB_CABLE_ADVICE =
  "Android reconnaît le câble USB — réessayez l'impression dans 2 secondes. Si ça persiste, allez dans Paramètres > Imprimante pour resélectionner.";
export const NO_WINDOWS_QUEUE =
  "Aucune imprimante Windows sélectionnée — reconfigurez-la dans Paramètres > Imprimante";
export const NO_USB_IDS = "Imprimante USB non configurée pour cette plateforme";
export const NATIVE_BUSY = "Impression déjà en cours — réessayez dans quelques secondes";
export const SHARE_TITLE = "Impression ticket";
export const TICKET_TEXT_TITLE = "Aucune imprimante — texte du ticket";
const SHARE_CANCELLED = "The user did not share";

/** The reasons of a USB cable that the system has not yet taken back. */
const USB_CABLE_REASONS = ["failed to connected", "not initialized", "Device list is empty", "can not find"];

export function isUsbCableReason(reason: string): boolean {
  return USB_CABLE_REASONS.some((text) => reason.includes(text));
}

/** A failure's reason: a host rejection is a plain string, anything else an error's message. */
export function reasonText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  if (
    failure &&
    typeof failure === "object" &&
    typeof (failure as { message?: unknown }).message === "string"
  )
    return (failure as { message: string }).message;
  return "";
}

/** The logo could not be made into a raster; nothing was sent. */
export class LogoError extends Error {}

/** Jobs of each printer, chained so that two calls never interleave their tickets at one printer. */
const printerQueues = new Map<string, Promise<unknown>>();

function queued<T>(target: string, send: () => Promise<T>): Promise<T> {
  const previous = printerQueues.get(target) ?? Promise.resolve();
  const next = previous.then(send, send);
  const tail = next.catch(() => undefined);
  printerQueues.set(target, tail);
  void tail.then(() => {
    if (printerQueues.get(target) === tail) printerQueues.delete(target);
  });
  return next;
}

let nativeJobRunning = false;

function nativeRoute(printer: PrinterRecord): Promise<void> {
  if (nativeJobRunning) return Promise.reject(new Error(NATIVE_BUSY));
  nativeJobRunning = true;
  try {
    // The desktop build has no mobile printer package: Bluetooth and network printers cannot print.
    return Promise.reject(new Error(`Module ${printer.type} non disponible — rebuild requis`));
  } finally {
    nativeJobRunning = false;
  }
}

/** The raster of the last logo printed: the logo changes rarely and decoding it costs a frame or more. */
let lastRaster: { source: string; bytes: number[] } | null = null;

async function logoRaster(source: string): Promise<readonly number[]> {
  if (lastRaster?.source === source) return lastRaster.bytes;
  let bytes: number[];
  try {
    bytes = await buildLogoRasterBytes(source, LOGO_MAX_DOTS);
  } catch (failure) {
    throw new LogoError(reasonText(failure));
  }
  lastRaster = { source, bytes };
  return bytes;
}

const filled = (value: string | undefined): value is string =>
  typeof value === "string" && value.trim() !== "";

/**
 * Sends one ticket to one printer; resolves when the printer route accepted the bytes and rejects
 * with an error whose message is the reason. With `withLogo` and a stored logo the logo's raster
 * goes in front; a logo that cannot be decoded rejects with a `LogoError` before anything is sent.
 */
export async function printJobToPrinter(
  bytes: readonly number[],
  withLogo: boolean,
  printer: PrinterRecord,
  config: PrinterConfig,
): Promise<void> {
  if (printer.type !== "USB" || !isDesktopHost()) return nativeRoute(printer);

  let data: number[] = bytes as number[];
  if (withLogo && filled(config.logoBase64)) {
    data = (await logoRaster(config.logoBase64)).concat(bytes);
  }

  const platform = await getHostPlatform();
  const hasIds = filled(printer.vendorId) && filled(printer.productId);
  try {
    if (platform === "windows" && filled(printer.windowsPrinterName)) {
      const queue = printer.windowsPrinterName;
      await queued(`queue:${queue}`, () => printRawViaWindowsSpooler(queue, data));
    } else if (hasIds) {
      // A printer chosen from the USB device list prints over USB whatever the platform's spooler.
      const vendorId = Number(printer.vendorId);
      const productId = Number(printer.productId);
      await queued(`usb:${vendorId}:${productId}`, () => printRawViaHostUsb(vendorId, productId, data));
    } else {
      throw new Error(platform === "windows" ? NO_WINDOWS_QUEUE : NO_USB_IDS);
    }
  } catch (failure) {
    if (failure instanceof Error) throw failure;
    throw new Error(reasonText(failure));
  }
}

interface NamedJob {
  label: string;
  job: PrintJob;
}

interface Failure {
  label: string;
  reason: string;
}

/** The one alert of a print call: what failed, ticket by ticket. */
function reportFailures(failures: Failure[]): void {
  const lines = failures.map(({ label, reason }) => {
    const text = isUsbCableReason(reason) ? USB_CABLE_ADVICE : reason || "Erreur inconnue";
    return `${label} : ${text}`;
  });
  Alert.alert(PRINT_ALERT_TITLE, `${ORDER_SAVED}\n${lines.join("\n")}`, [{ text: "OK" }]);
}

function isShareCancel(failure: unknown): boolean {
  if (failure && typeof failure === "object" && (failure as { name?: unknown }).name === "AbortError")
    return true;
  return reasonText(failure) === SHARE_CANCELLED;
}

type Share = (data: { title?: string; text?: string }) => Promise<void>;

/** Offers each text to the share sheet in turn; without one, or when it refuses, shows the texts in our own sheet. */
async function shareJobs(jobs: NamedJob[]): Promise<void> {
  const nav = (globalThis as { navigator?: { share?: Share } }).navigator;
  for (let i = 0; i < jobs.length; i++) {
    const job = jobs[i];
    if (!job) continue;
    try {
      if (typeof nav?.share !== "function") throw new Error("Share is not supported in this browser");
      await nav.share({ title: SHARE_TITLE, text: job.job.text });
    } catch (failure) {
      // A cancelled share is the cashier's choice: nothing more is offered.
      if (isShareCancel(failure)) return;
      const rest = jobs.slice(i).map((j) => j.job.text);
      showTicketText(TICKET_TEXT_TITLE, rest.join("\n\n"));
      return;
    }
  }
}

/** The tickets of the call, each built on its own so that one that fails does not stop the other. */
function buildJobs(order: Order, cfg: PrinterConfig, failures: Failure[]): NamedJob[] {
  const name = filled(cfg.restaurantName) ? cfg.restaurantName : brandName();
  const options: TicketOptions = {
    restaurantName: name,
    headerText: cfg.headerText ?? "",
    footerText: cfg.footerText ?? "",
    showQRCode: Boolean(cfg.showQRCode),
    qrUrl: cfg.qrUrl ?? "",
    hasLogo: filled(cfg.logoBase64),
  };
  const wanted: { label: string; when: boolean; make: () => PrintJob }[] = [
    {
      label: "Ticket caisse",
      when: Boolean(cfg.printReceipt),
      make: () => ({
        bytes: buildReceiptBytes(order, options),
        text: formatReceiptTicket(order, name),
        withLogo: true,
      }),
    },
    {
      label: "Ticket cuisine",
      when: Boolean(cfg.printKitchen),
      make: () => ({ bytes: buildKitchenBytes(order), text: formatKitchenTicket(order), withLogo: false }),
    },
  ];
  const jobs: NamedJob[] = [];
  for (const { label, when, make } of wanted) {
    if (!when) continue;
    try {
      jobs.push({ label, job: make() });
    } catch (failure) {
      console.error("[print] Erreur impression:", reasonText(failure));
      failures.push({ label, reason: reasonText(failure) || "Ticket impossible à préparer" });
    }
  }
  return jobs;
}

async function runPrintOrder(order: Order, overrides: PrintOverrides): Promise<void> {
  const cfg: PrinterConfig = { ...loadPrinterConfig(), ...overrides };
  if (!cfg.enabled) return;
  const printer = getDefaultPrinter();
  const failures: Failure[] = [];
  const jobs = buildJobs(order, cfg, failures);

  if (!printer) {
    await shareJobs(jobs);
  } else {
    // Every ticket is attempted, one after the other, whatever happened to the one before.
    for (const { label, job } of jobs) {
      try {
        try {
          await printJobToPrinter(job.bytes, job.withLogo, printer, cfg);
        } catch (failure) {
          if (!(failure instanceof LogoError)) throw failure;
          failures.push({ label: `${label} (logo)`, reason: failure.message });
          await printJobToPrinter(job.bytes, false, printer, cfg);
        }
      } catch (failure) {
        failures.push({ label, reason: reasonText(failure) });
      }
    }
  }
  if (failures.length > 0) reportFailures(failures);
}

/** Prints the order's tickets as the printer settings and the overrides say. Never rejects. */
export async function printOrder(order: Order, overrides: PrintOverrides = {}): Promise<void> {
  try {
    await runPrintOrder(order, overrides);
  } catch (failure) {
    console.error("[print] Erreur impression:", reasonText(failure));
  }
}
