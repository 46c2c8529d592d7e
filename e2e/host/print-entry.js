// What the window tests load into the host's page: the interface's own print service, printer
// storage and ticket builders, as one script.

export {
  addPrinter,
  loadPrinterConfig,
  savePrinterConfig,
  setDefaultPrinter,
} from "@/services/printer/printerStorage";
export { printJobToPrinter, printOrder } from "@/services/printer/printService";
export { alertStore } from "@/utils/Alert";
export {
  buildKitchenBytes,
  buildLogoRasterBytes,
  buildReceiptBytes,
  packLogoRaster,
} from "@/utils/ticketFormatter";
export { getTicketText } from "@/utils/ticketTextSheet";
