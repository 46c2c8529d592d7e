/** Rules of the order detail sheet: what may be done on an order, and what its sections read. */
import { PAYMENT_METHOD_LABELS } from "@/i18n/labels";
import type { Order, OrderStatus, PaymentMethod } from "@/models/sale";

/** Manual status changes: only a pending order may be cancelled; delivery follows the ready ticks. */
export const ORDER_STATUS_TRANSITIONS: Record<OrderStatus, readonly OrderStatus[]> = {
  PENDING: ["CANCELLED"],
  DELIVERED: [],
  CANCELLED: [],
};

export function sessionRunning(order: Pick<Order, "tableSessions">): boolean {
  return (order.tableSessions?.length ?? 0) > 0;
}

/** The targets offered to this role: a cancellation for administrators only. */
export function allowedTransitions(order: Pick<Order, "status">, role: string | undefined): OrderStatus[] {
  return ORDER_STATUS_TRANSITIONS[order.status].filter(
    (target) => target !== "CANCELLED" || role === "ADMIN",
  );
}

export function paymentToggleLabel(order: Pick<Order, "paymentStatus" | "tableSessions">): string {
  if (sessionRunning(order)) return "◯ Non payée — encaissement bloqué";
  return order.paymentStatus === "PAID"
    ? "✓ Payée — appuyer pour annuler"
    : "◯ Non payée — appuyer pour encaisser";
}

/** The loyalty block applies to take-away and delivery orders still live, with automatic loyalty on. */
export function loyaltyBlockApplies(
  order: Pick<Order, "status" | "type">,
  loyaltyAutoEnabled: boolean | undefined,
): boolean {
  return loyaltyAutoEnabled === true && order.status !== "CANCELLED" && order.type !== "ON_SITE";
}

/** A phone the loyalty lookup can use: trimmed, neither empty nor "-". */
export function usableLoyaltyPhone(phone: string | undefined): string | null {
  const trimmed = (phone ?? "").trim();
  return trimmed === "" || trimmed === "-" ? null : trimmed;
}

/** The "Paiement" rows: each part of a split, else the one method (a one-part split gives its method). */
export function paymentRows(
  order: Pick<Order, "payments" | "paymentMethod">,
): { key: string; label: string; amount?: number }[] {
  const parts = order.payments ?? [];
  if (parts.length > 1) {
    return parts.map((p, index) => ({
      key: `${index}-${p.method}`,
      label: PAYMENT_METHOD_LABELS[p.method] ?? p.method,
      amount: p.amount,
    }));
  }
  const method: PaymentMethod | undefined = parts.length === 1 ? parts[0].method : order.paymentMethod;
  return method ? [{ key: method, label: PAYMENT_METHOD_LABELS[method] ?? method }] : [];
}
