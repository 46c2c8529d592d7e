/** The till's saved printers and its printer settings, both kept on the machine. */

/** How a printer is reached: Bluetooth, USB (a spooler queue or a USB device) or the network. */
export type PrinterType = "BT" | "USB" | "NET";

export const PRINTER_TYPES: readonly PrinterType[] = ["BT", "USB", "NET"];

export const PRINTER_TYPE_INFO: Record<PrinterType, { label: string; icon: string; subtitle: string }> = {
  BT: { label: "Bluetooth", icon: "🔵", subtitle: "Couplage Bluetooth classique" },
  USB: { label: "USB", icon: "🔌", subtitle: "Câble USB-OTG" },
  NET: { label: "Réseau", icon: "🌐", subtitle: "WiFi / Ethernet — IP fixe" },
};

/** The printer settings, stored as JSON under "printer_config". */
export interface PrinterConfig {
  /** Print automatically after a sale. */
  enabled: boolean;
  printReceipt: boolean;
  printKitchen: boolean;
  /** Name on the receipt; empty means the brand name. */
  restaurantName: string;
  headerText: string;
  footerText: string;
  showQRCode: boolean;
  qrUrl: string;
  showLoyaltyPoints: boolean;
  /** PNG logo, base64 without a "data:" prefix; empty means no logo. */
  logoBase64: string;
  logoWidth: number;
  logoHeight: number;
}

export const DEFAULT_PRINTER_CONFIG: Readonly<PrinterConfig> = {
  enabled: false,
  printReceipt: true,
  printKitchen: false,
  restaurantName: "",
  headerText: "",
  footerText: "",
  showQRCode: false,
  qrUrl: "",
  showLoyaltyPoints: false,
  logoBase64: "",
  logoWidth: 0,
  logoHeight: 0,
};

/** One saved printer. */
export interface PrinterRecord {
  /** The time of adding in milliseconds, in decimal. */
  id: string;
  name: string;
  type: PrinterType;
  /** 58 or 80; the ticket layout is 48 columns whatever it says. */
  widthMM: number;
  macAddress?: string;
  /** The spooler queue of a USB printer chosen from the queue list. */
  windowsPrinterName?: string;
  /** Decimal USB ids of a USB printer chosen from the device list. */
  vendorId?: string;
  productId?: string;
  host?: string;
  port?: number;
}

/** The printer list and the default printer, stored as JSON under "printer_store_v2". */
export interface PrinterStore {
  printers: PrinterRecord[];
  defaultId: string | null;
}

/** Keys of the printer settings a caller lays over the stored ones for one print. */
export type PrintOverrides = Partial<PrinterConfig>;

/** One ticket to print. */
export interface PrintJob {
  bytes: number[];
  /** Its 32-column text form, for the share sheet. */
  text: string;
  /** True for the receipt (the logo goes in front), false for the kitchen ticket. */
  withLogo: boolean;
}
