/** Finding the devices a printer can be added from, and what a failed search or a missing module shows. */
import { reasonText } from "@/services/printer/printService";
import { Alert } from "@/utils/Alert";
import { getHostPlatform, listHostUsbPrinters, listWindowsPrinters } from "@/utils/hostPrinterBridge";

/** The project's own build command, named where a feature needs another build. */
const BUILD_COMMAND = "make run";

/** One device of a scan. */
export interface ScanRow {
  key: string;
  device_name: string;
  vendor_id: string;
  product_id: string;
  /** A spooler queue (no ids), rather than a USB device. */
  queue: boolean;
}

export function rebuildRequired(module: "Bluetooth" | "USB"): void {
  Alert.alert("Rebuild requis", `Le module ${module} nécessite un rebuild natif.\n\n${BUILD_COMMAND}`);
}

/** The reason a scan found nothing to show without failing: no device at all. */
const NO_DEVICE = "No Device Found";

/** The text of a failed scan, shown with "Réessayer" in place of the list. */
export function scanFailureText(failure: unknown): string {
  const reason = reasonText(failure);
  if (/not enabled|bluetooth/i.test(reason))
    return "Bluetooth désactivé : activez le Bluetooth sur votre téléphone (Réglages → Bluetooth → Activer), puis réessayez.";
  return reason || "Scan échoué";
}

/** The devices of a scan; a scan that failed rejects with its text (no device at all is an empty list). */
export async function scanDevices(): Promise<ScanRow[]> {
  try {
    return await scanUsb();
  } catch (failure) {
    if (reasonText(failure) === NO_DEVICE) return [];
    throw new Error(scanFailureText(failure));
  }
}

/** The host's spooler queues and USB devices; a list that fails alone is left out. */
export async function scanUsb(): Promise<ScanRow[]> {
  const platform = await getHostPlatform();
  const [queues, devices] = await Promise.allSettled([
    platform === "windows" ? listWindowsPrinters() : Promise.resolve([]),
    listHostUsbPrinters(),
  ]);
  // A list that fails alone is left out; when every list asked for fails, so does the scan.
  const asked = platform === "windows" ? [queues, devices] : [devices];
  const failed = asked.find((list) => list.status === "rejected");
  if (failed && asked.every((list) => list.status === "rejected")) throw failed.reason;
  const rows: ScanRow[] = [];
  if (queues.status === "fulfilled")
    for (const q of queues.value)
      rows.push({ key: `q:${q.name}`, device_name: q.name, vendor_id: "", product_id: "", queue: true });
  if (devices.status === "fulfilled")
    devices.value.forEach((d, i) => {
      rows.push({
        key: `u:${i}:${d.vendor_id}:${d.product_id}`,
        device_name: d.name,
        vendor_id: String(d.vendor_id),
        product_id: String(d.product_id),
        queue: false,
      });
    });
  return rows;
}
