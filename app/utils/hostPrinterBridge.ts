/**
 * The interface's side of the desktop host: whether the page runs inside the host's window, the
 * host's platform name, and its printer commands. Nothing here is called in a plain browser: users
 * test `isDesktopHost` first.
 */

/** A print queue of the system's spooler. */
export interface WindowsPrinterInfo {
  name: string;
}

/** A USB device as the host lists it. */
export interface UsbPrinterInfo {
  vendor_id: number;
  product_id: number;
  name: string;
}

type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

let facility: Promise<Invoke> | null = null;
let platform: string | null = null;

/** The host's call facility, loaded on first use. */
function hostCall<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  facility ??= import("./hostInvoke").then((module) => module.invoke);
  return facility.then((invoke) => invoke<T>(command, args));
}

/** True inside the desktop host's window: its page script sets the presence flag before the page runs. */
export function isDesktopHost(): boolean {
  return (
    typeof globalThis !== "undefined" &&
    Boolean((globalThis as { __BRUNORA_HOST__?: unknown }).__BRUNORA_HOST__)
  );
}

/** The host's platform name, asked once per page life. */
export async function getHostPlatform(): Promise<string> {
  if (platform) return platform;
  const answer = await hostCall<string>("get_platform");
  platform = answer;
  return answer;
}

export function listWindowsPrinters(): Promise<WindowsPrinterInfo[]> {
  return hostCall<WindowsPrinterInfo[]>("list_windows_printers");
}

export function listHostUsbPrinters(): Promise<UsbPrinterInfo[]> {
  return hostCall<UsbPrinterInfo[]>("list_usb_printers");
}

/** Sends raw bytes to a spooler queue; rejects with the host's French text. */
export async function printRawViaWindowsSpooler(printerName: string, data: readonly number[]): Promise<void> {
  await hostCall<null>("windows_print_raw", { printerName, data: Array.from(data) });
}

/** Sends raw bytes to the USB printer with these ids; rejects with the host's or the USB layer's text. */
export async function printRawViaHostUsb(
  vendorId: number,
  productId: number,
  data: readonly number[],
): Promise<void> {
  await hostCall<null>("usb_print_raw", { vendorId, productId, data: Array.from(data) });
}

/** Forgets the platform name (tests only). */
export function resetHostBridgeForTests(): void {
  platform = null;
  facility = null;
}
