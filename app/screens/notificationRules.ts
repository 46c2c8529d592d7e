/** Texts of the broadcast to customers. */
import type { Customer } from "@/models/loyalty";

/** "Message mis en file pour {n} client{s}.", singular only for exactly one. */
export function queuedText(queued: number): string {
  return `Message mis en file pour ${queued} client${queued === 1 ? "" : "s"}.`;
}

/** The customers a broadcast reaches: those with a phone. */
export function reachableCustomers(customers: readonly Customer[] | null | undefined): number {
  return (customers ?? []).filter((c) => typeof c.phoneNumber === "string" && c.phoneNumber.trim() !== "")
    .length;
}

export function broadcastConfirmation(count: number): { title: string; message: string } {
  return {
    title: "Envoyer à tous les clients ?",
    message: `Ce message sera envoyé à ${count} client${count === 1 ? "" : "s"} sur WhatsApp.`,
  };
}
