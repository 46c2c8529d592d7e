import { beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_PRINTER_CONFIG } from "@/models/printer";
import { clear, loadString, StorageKeys, save, saveString } from "@/utils/storage";
import {
  addPrinter,
  getDefaultId,
  getDefaultPrinter,
  listPrinters,
  loadPrinterConfig,
  normalizePort,
  removePrinter,
  savePrinterConfig,
  setDefaultPrinter,
  updatePrinterConfig,
} from "./printerStorage";

beforeEach(() => {
  clear();
  vi.useRealTimers();
});

const usb = (name: string) => ({ name, type: "USB" as const, widthMM: 80, windowsPrinterName: name });

describe("printer settings", () => {
  it("a record holding only enabled reads with every other field at its default", () => {
    save(StorageKeys.printerConfig, { enabled: true });
    expect(loadPrinterConfig()).toEqual({ ...DEFAULT_PRINTER_CONFIG, enabled: true });
  });

  it("a stored value of the wrong type keeps its default, other keys are kept", () => {
    save(StorageKeys.printerConfig, {
      logoBase64: null,
      enabled: "yes",
      headerText: "Bonjour",
      futureKey: 1,
    });
    expect(loadPrinterConfig()).toEqual({ ...DEFAULT_PRINTER_CONFIG, headerText: "Bonjour", futureKey: 1 });
  });

  it.each([null, "pas du JSON", "[1,2]", "42"])("an unreadable record %s reads as the defaults", (text) => {
    if (text !== null) saveString(StorageKeys.printerConfig, text);
    expect(loadPrinterConfig()).toEqual(DEFAULT_PRINTER_CONFIG);
  });

  it("an update merges only its keys into what is stored now, not into an older copy", () => {
    const copyOfThisScreen = loadPrinterConfig();
    // Another screen switches kitchen tickets on meanwhile.
    savePrinterConfig({ ...loadPrinterConfig(), printKitchen: true });
    updatePrinterConfig({ headerText: "Ouvert 7j/7" });
    expect(copyOfThisScreen.printKitchen).toBe(false);
    expect(JSON.parse(loadString(StorageKeys.printerConfig) ?? "{}")).toMatchObject({
      printKitchen: true,
      headerText: "Ouvert 7j/7",
    });
  });
});

describe("saved printers", () => {
  it("the first printer becomes the default, a second leaves it", () => {
    vi.useFakeTimers({ now: 1_700_000_000_000 });
    const first = addPrinter(usb("A"));
    const second = addPrinter(usb("B"));
    expect(first.id).toBe("1700000000000");
    expect(second.id).not.toBe(first.id);
    expect(getDefaultId()).toBe(first.id);
    expect(listPrinters().map((p) => p.name)).toEqual(["A", "B"]);
  });

  it("removing the default of three makes the first remaining one the default; removing all leaves none", () => {
    const [a, b, c] = [addPrinter(usb("A")), addPrinter(usb("B")), addPrinter(usb("C"))];
    setDefaultPrinter(b.id);
    removePrinter(b.id);
    expect(getDefaultId()).toBe(a.id);
    removePrinter(a.id);
    removePrinter(c.id);
    expect(getDefaultId()).toBeNull();
    expect(getDefaultPrinter()).toBeNull();
  });

  it("a default naming no saved printer gives the first printer", () => {
    const a = addPrinter(usb("A"));
    addPrinter(usb("B"));
    setDefaultPrinter("disparu");
    expect(getDefaultId()).toBe("disparu");
    expect(getDefaultPrinter()).toEqual(a);
  });

  it.each([
    { typed: "abc", port: 9100 },
    { typed: "", port: 9100 },
    { typed: "0", port: 9100 },
    { typed: "70000", port: 9100 },
    { typed: "91.5", port: 9100 },
    { typed: "-1", port: 9100 },
    { typed: " 9 101 ", port: 9101 },
    { typed: "65535", port: 65535 },
    { typed: "1", port: 1 },
  ])("a network port typed $typed is saved as $port", ({ typed, port }) => {
    expect(normalizePort(typed)).toBe(port);
    expect(
      addPrinter({ name: "Bar", type: "NET", widthMM: 80, host: "10.0.0.5", port: typed as never }).port,
    ).toBe(port);
  });
});
