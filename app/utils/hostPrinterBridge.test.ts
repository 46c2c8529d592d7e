import { afterEach, describe, expect, it, vi } from "vitest";
import {
  getHostPlatform,
  isDesktopHost,
  listHostUsbPrinters,
  printRawViaWindowsSpooler,
  resetHostBridgeForTests,
} from "./hostPrinterBridge";

const g = globalThis as Record<string, unknown>;

afterEach(() => {
  delete g.__BRUNORA_HOST__;
  delete g.__BRUNORA_INTERNALS__;
  resetHostBridgeForTests();
});

describe("host bridge", () => {
  it.each([
    { flag: undefined, expected: false },
    { flag: false, expected: false },
    { flag: true, expected: true },
    { flag: 1, expected: true },
  ])("presence flag $flag", ({ flag, expected }) => {
    if (flag !== undefined) g.__BRUNORA_HOST__ = flag;
    expect(isDesktopHost()).toBe(expected);
  });

  it("asks the platform once per page life and passes arguments and rejections unchanged", async () => {
    const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
      if (command === "get_platform") return "windows";
      if (command === "list_usb_printers") return [{ vendor_id: 1046, product_id: 20497, name: "POS-80" }];
      throw `Imprimante Windows introuvable ou inaccessible : ${String(args?.printerName)}`;
    });
    g.__BRUNORA_HOST__ = true;
    g.__BRUNORA_INTERNALS__ = { invoke };
    expect(await getHostPlatform()).toBe("windows");
    expect(await getHostPlatform()).toBe("windows");
    expect(invoke.mock.calls.filter(([c]) => c === "get_platform")).toHaveLength(1);
    expect(await listHostUsbPrinters()).toEqual([{ vendor_id: 1046, product_id: 20497, name: "POS-80" }]);
    const failure = await printRawViaWindowsSpooler(
      "Bar",
      new Uint8Array([0x1b, 0x40]) as unknown as number[],
    ).catch((reason: unknown) => reason);
    expect(failure).toBe("Imprimante Windows introuvable ou inaccessible : Bar");
    // The bytes travel as a plain JSON array of numbers.
    expect(invoke).toHaveBeenLastCalledWith("windows_print_raw", { printerName: "Bar", data: [0x1b, 0x40] });
  });
});
