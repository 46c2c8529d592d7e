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

export function scanFailure(failure: unknown): void {
  const reason = reasonText(failure);
  if (reason === "No Device Found") return;
  if (/not enabled|bluetooth/i.test(reason)) {
    Alert.alert(
      "Bluetooth désactivé",
      "Activez le Bluetooth sur votre téléphone puis réessayez.\n\nRéglages → Bluetooth → Activer",
    );
    return;
  }
  Alert.alert("Erreur", reason || "Scan échoué");
}

/** The host's spooler queues and USB devices; a list that fails alone is left out. */
export async function scanUsb(): Promise<ScanRow[]> {
  const platform = await getHostPlatform();
  const [queues, devices] = await Promise.allSettled([
    platform === "windows" ? listWindowsPrinters() : Promise.resolve([]),
    listHostUsbPrinters(),
  ]);
  if (queues.status === "rejected" && devices.status === "rejected") throw queues.reason;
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
