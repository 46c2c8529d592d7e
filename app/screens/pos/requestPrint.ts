import type { PrintOverrides } from "@/models/printer";
import type { Order } from "@/models/sale";
import { printOrder } from "@/services/printer/printService";

/** Asks for an order's tickets in the background: the sale on screen never waits for the printer. */
export function requestPrint(order: Order, overrides: PrintOverrides): void {
  printOrder(order, overrides).catch((error: unknown) => {
    console.warn("[print] Erreur impression:", error);
  });
}
