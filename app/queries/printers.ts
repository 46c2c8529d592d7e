/** The printers screen's one load: the USB devices (or print queues) the host sees now. */
import { serverQuery } from "@/queries/core";
import { type ScanRow, scanFailure, scanUsb } from "@/screens/printer/printerScan";

/**
 * The devices seen at scan `round` (each "Actualiser" or new scan is a round of its own). A failed
 * scan says why in its alert and lists nothing.
 */
export const usbScanQuery = (round: number) =>
  serverQuery(["printers", "usb-scan", round], async (): Promise<ScanRow[]> => {
    try {
      return await scanUsb();
    } catch (failure) {
      scanFailure(failure);
      return [];
    }
  });
