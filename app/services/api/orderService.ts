/** Order endpoints (answers under the body's `data`). The records and body rules are in models/sale. */
import { buildOrderItems, type CreateOrderBody, type Order, type SaleLine } from "@/models/sale";
import { api, apiPath, endpoint } from "@/services/api/api";

export const CREATE_ORDER_ERROR = "Erreur lors de la création de la commande";

/** POST /orders. Any failure, or an answer without an order, reports one fixed French text. */
export async function createOrder(body: CreateOrderBody, idempotencyKey?: string): Promise<Order> {
  let order: Order | undefined;
  try {
    const options = idempotencyKey ? { headers: { "Idempotency-Key": idempotencyKey } } : undefined;
    order = await endpoint<Order>(api.post("/orders", body, options));
  } catch {
    throw new Error(CREATE_ORDER_ERROR);
  }
  if (!order || typeof order !== "object") throw new Error(CREATE_ORDER_ERROR);
  return order;
}

/** POST /orders/{id}/items: appends lines to an open order and answers the whole order. */
export function addItemsToOrder(orderId: string, lines: readonly SaleLine[]): Promise<Order> {
  return endpoint<Order>(api.post(apiPath`/orders/${orderId}/items`, { items: buildOrderItems(lines) }));
}
