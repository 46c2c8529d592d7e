import type { Order } from "@/models/sale";

/** Keys of the printer settings that a caller may lay over the stored ones. */
export type PrintOverrides = Partial<{ enabled: boolean; printReceipt: boolean; printKitchen: boolean }> &
  Record<string, unknown>;

/** Prints an order's tickets; never rejects. (No printer route in this build yet: resolves at once.) */
export async function printOrder(_order: Order, _overrides: PrintOverrides = {}): Promise<void> {}
