/** The printers screen's one load: the USB devices (or print queues) the host sees now. */
import { serverQuery } from "@/queries/core";
import { type ScanRow, scanDevices } from "@/screens/printer/printerScan";

/**
 * The devices seen at scan `round` (each new scan is a round of its own). A failed scan is a failed
 * load, with its text.
 */
export const usbScanQuery = (round: number) =>
  serverQuery(["printers", "usb-scan", round], (): Promise<ScanRow[]> => scanDevices());
