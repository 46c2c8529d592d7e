/**
 * The printer settings and the saved printers in local storage. Reads never fail (an unreadable
 * record counts as absent); a failed write keeps the old value and is not reported.
 */
import {
  DEFAULT_PRINTER_CONFIG,
  type PrinterConfig,
  type PrinterRecord,
  type PrinterStore,
} from "@/models/printer";
import type { Order } from "@/models/sale";
import { loadString, parseRecord, StorageKeys, save } from "@/utils/storage";

export const DEFAULT_NET_PORT = 9100;

/**
 * The defaults with every key of the stored record laid over them; a known key whose stored value
 * has the wrong type (a null logo, a text for a switch) keeps its default.
 */
export function loadPrinterConfig(): PrinterConfig {
  const stored = parseRecord<Record<string, unknown>>(loadString(StorageKeys.printerConfig)) ?? {};
  const config: Record<string, unknown> = { ...DEFAULT_PRINTER_CONFIG, ...stored };
  for (const [key, fallback] of Object.entries(DEFAULT_PRINTER_CONFIG)) {
    if (typeof config[key] !== typeof fallback) config[key] = fallback;
  }
  return config as unknown as PrinterConfig;
}

/** Stores the whole record. */
export function savePrinterConfig(config: PrinterConfig): void {
  save(StorageKeys.printerConfig, config);
}

/**
 * Reads the stored settings afresh, lays only the changed keys over them and stores the result, so
 * that two screens editing different keys never undo each other's changes. Answers what was stored.
 */
export function updatePrinterConfig(changes: Partial<PrinterConfig>): PrinterConfig {
  const next = { ...loadPrinterConfig(), ...changes };
  savePrinterConfig(next);
  return next;
}

function loadStore(): PrinterStore {
  const stored = parseRecord<Partial<PrinterStore>>(loadString(StorageKeys.printerStore));
  const printers = Array.isArray(stored?.printers) ? stored.printers : [];
  const defaultId = typeof stored?.defaultId === "string" ? stored.defaultId : null;
  return { printers, defaultId };
}

function saveStore(store: PrinterStore): void {
  save(StorageKeys.printerStore, store);
}

export function listPrinters(): PrinterRecord[] {
  return loadStore().printers;
}

export function getDefaultId(): string | null {
  return loadStore().defaultId;
}

/** The default printer; the first one when the default names none; none without printers. */
export function getDefaultPrinter(): PrinterRecord | null {
  const { printers, defaultId } = loadStore();
  if (printers.length === 0) return null;
  return printers.find((p) => p.id === defaultId) ?? printers[0] ?? null;
}

/** A TCP port as typed: a whole number from 1 to 65535, else the printers' usual 9100. */
export function normalizePort(value: unknown): number {
  const text = typeof value === "string" ? value.replace(/[\s\u00a0\u202f]/g, "") : value;
  const port =
    typeof text === "number" ? text : typeof text === "string" && text !== "" ? Number(text) : Number.NaN;
  return Number.isInteger(port) && port >= 1 && port <= 65535 ? port : DEFAULT_NET_PORT;
}

/** Appends a printer (id = now in milliseconds); the first printer becomes the default. */
export function addPrinter(record: Omit<PrinterRecord, "id">): PrinterRecord {
  const store = loadStore();
  let id = String(Date.now());
  // Two printers added within one millisecond still get their own ids.
  while (store.printers.some((p) => p.id === id)) id = String(Number(id) + 1);
  const added: PrinterRecord = { ...record, id };
  if (added.type === "NET") added.port = normalizePort(added.port);
  store.printers = [...store.printers, added];
  if (store.printers.length === 1) store.defaultId = id;
  saveStore(store);
  return added;
}

/** Removes a printer; a removed default passes to the first remaining printer, or to none. */
export function removePrinter(id: string): void {
  const store = loadStore();
  store.printers = store.printers.filter((p) => p.id !== id);
  if (store.defaultId === id) store.defaultId = store.printers[0]?.id ?? null;
  saveStore(store);
}

export function setDefaultPrinter(id: string): void {
  const store = loadStore();
  store.defaultId = id;
  saveStore(store);
}

const loadedAt = new Date().toISOString();

/** The order a test print prints. */
export const TEST_TICKET_ORDER: Order = {
  id: "test",
  reference: "TEST-001",
  createdAt: loadedAt,
  type: "ON_SITE",
  customerName: "Client Test",
  customerPhone: "033 00 000 00",
  items: [{ quantity: 1, name: "Ticket de test", price: 2500, subtotal: 2500, options: [] }],
  total: 2500,
  paymentMethod: "CASH",
  paymentStatus: "PAID",
  status: "PENDING",
};
