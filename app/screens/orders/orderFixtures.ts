import type { Order } from "@/models/sale";

/** An order of the list, for the tests of the order screens: one line of 12 000 Ar, unpaid, pending. */
export function order(id: string, more: Partial<Order> = {}): Order {
  return {
    id,
    reference: `CMD-${id}`,
    type: "ON_SITE",
    paymentStatus: "UNPAID",
    customerName: "Client",
    customerPhone: "-",
    total: 12000,
    items: [{ id: `${id}-l1`, name: "Complète", price: 12000, quantity: 1, options: [], subtotal: 12000 }],
    status: "PENDING",
    createdAt: new Date().toISOString(),
    ...more,
  };
}
