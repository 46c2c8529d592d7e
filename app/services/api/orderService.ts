/** Order endpoints (answers under the body's `data`). The records and body rules are in models/sale. */
import { type OrderQuery, orderQueryParams } from "@/models/orderList";
import {
  buildOrderItems,
  type CreateOrderBody,
  type Order,
  type OrderStatus,
  type PaymentMethod,
  type PaymentStatus,
  type SaleLine,
} from "@/models/sale";
import type { CollectingTill } from "@/models/shift";
import { api, apiPath, backendErrorOf, endpoint, LARGE_ANSWER } from "@/services/api/api";

export const CREATE_ORDER_ERROR = "Erreur lors de la création de la commande";

/** A refused creation: the fixed text, then " : " and the back-end's own reason when it gave one. */
export class OrderCreationError extends Error {
  readonly reason: string | null;
  constructor(reason: string | null) {
    super(reason ? `${CREATE_ORDER_ERROR} : ${reason}` : CREATE_ORDER_ERROR);
    this.name = "OrderCreationError";
    this.reason = reason;
  }
}

/** POST /orders. Any failure, or an answer without an order, throws an `OrderCreationError`. */
export async function createOrder(body: CreateOrderBody, idempotencyKey?: string): Promise<Order> {
  const options = idempotencyKey ? { headers: { "Idempotency-Key": idempotencyKey } } : undefined;
  let order: Order | undefined;
  try {
    const response = await api.post("/orders", body, options);
    if (!response.ok) throw new OrderCreationError(backendErrorOf(response));
    order = await endpoint<Order>(Promise.resolve(response));
  } catch (error) {
    throw error instanceof OrderCreationError ? error : new OrderCreationError(null);
  }
  if (!order || typeof order !== "object") throw new OrderCreationError(null);
  return order;
}

/** POST /orders/{id}/items: appends lines to an open order and answers the whole order. */
export function addItemsToOrder(orderId: string, lines: readonly SaleLine[]): Promise<Order> {
  return endpoint<Order>(api.post(apiPath`/orders/${orderId}/items`, { items: buildOrderItems(lines) }));
}

/** GET /orders with the keys given, in their documented order. */
export function listOrders(query: OrderQuery): Promise<Order[]> {
  return endpoint<Order[]>(api.get("/orders", orderQueryParams(query), LARGE_ANSWER)).then(
    (list) => list ?? [],
  );
}

/** GET /orders/{id}. */
export function getOrder(orderId: string): Promise<Order> {
  return endpoint<Order>(api.get(apiPath`/orders/${orderId}`));
}

/** PATCH /orders/{id}/status. */
export function updateOrderStatus(orderId: string, status: OrderStatus): Promise<Order> {
  return endpoint<Order>(api.patch(apiPath`/orders/${orderId}/status`, { status }));
}

/** PATCH /orders/{id}/items/{itemId}/ready. */
export function setOrderItemReady(orderId: string, itemId: string, isReady: boolean): Promise<Order> {
  return endpoint<Order>(
    api.patch(apiPath`/orders/${orderId}/items/${itemId}/ready`, {
      isReady,
    }),
  );
}

/**
 * PATCH /orders/{id}/payment. A payment collected at a till holding an open shift names that shift
 * and its device, so the cash counts in this drawer; undoing a payment sends `paymentStatus` alone.
 */
export function updateOrderPayment(
  orderId: string,
  payment: { paymentStatus: PaymentStatus; paymentMethod?: PaymentMethod },
  till?: CollectingTill,
): Promise<Order> {
  const body: { paymentStatus: PaymentStatus; paymentMethod?: PaymentMethod } & Partial<CollectingTill> = {
    paymentStatus: payment.paymentStatus,
  };
  if (payment.paymentMethod) body.paymentMethod = payment.paymentMethod;
  if (payment.paymentStatus === "PAID" && till) {
    body.shiftId = till.shiftId;
    body.deviceId = till.deviceId;
  }
  return endpoint<Order>(api.patch(apiPath`/orders/${orderId}/payment`, body));
}

/** PATCH /orders/{id}/notes with the text as typed. */
export function updateOrderNotes(orderId: string, notes: string): Promise<Order> {
  return endpoint<Order>(api.patch(apiPath`/orders/${orderId}/notes`, { notes }));
}
