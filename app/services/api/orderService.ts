/** Order endpoints (answers under the body's `data`). The records and body rules are in models/sale. */

import { type IntentKey, keyHeader } from "@/models/intentKey";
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
import { type CollectingTill, collectionRefusal } from "@/models/shift";
import { api, apiPath, endpoint, LARGE_ANSWER, unwrap } from "@/services/api/api";
import { ApiError, backendErrorOf, isLostAnswer } from "@/services/api/apiErrors";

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

/**
 * POST /orders with the sale's key. A refusal, or an answer without an order, throws an
 * `OrderCreationError`; a lost answer (a time-out, a connection cut, a gateway's 502, 503 or 504)
 * throws the client's own error (`isLostAnswer`): the sale may have been recorded, and is read back
 * by its key.
 */
export async function createOrder(body: CreateOrderBody, key: IntentKey): Promise<Order> {
  const response = await api.post(apiPath`/orders`, body, keyHeader(key));
  if (!response.ok && isLostAnswer(new ApiError("", response))) unwrap(response);
  if (!response.ok) throw new OrderCreationError(backendErrorOf(response));
  const order = await endpoint<Order>(Promise.resolve(response));
  if (!order || typeof order !== "object") throw new OrderCreationError(null);
  return order;
}

/** The answer of an append: the whole order, and the ids of the lines this append created. */
export interface AppendAnswer {
  order: Order;
  appendedItemIds: string[] | null;
}

function idList(value: unknown): string[] | null {
  return Array.isArray(value) && value.every((id) => typeof id === "string") ? value : null;
}

/**
 * POST /orders/{id}/items with the append's key: appends lines to an open order. The ids of the
 * lines created are read beside the order or inside it; null when the back-end gave none.
 */
export async function addItemsToOrder(
  orderId: string,
  lines: readonly SaleLine[],
  key: IntentKey,
): Promise<AppendAnswer> {
  const body = await endpoint<Record<string, unknown> | undefined>(
    api.post(apiPath`/orders/${orderId}/items`, { items: buildOrderItems(lines) }, keyHeader(key)),
    "body",
  );
  const data = body?.data as (Order & { appendedItemIds?: unknown }) | undefined;
  if (!data || typeof data !== "object") throw new Error("Réponse invalide du serveur");
  return { order: data, appendedItemIds: idList(body?.appendedItemIds) ?? idList(data.appendedItemIds) };
}

/** GET /orders with the keys given, in their documented order. */
export function listOrders(query: OrderQuery): Promise<Order[]> {
  return endpoint<Order[]>(api.get(apiPath`/orders`, orderQueryParams(query), LARGE_ANSWER)).then(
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
 * PATCH /orders/{id}/payment with the collection's key. A payment collected at a till holding an
 * open shift names that shift and its device, so the cash counts in this drawer; cash without one is
 * refused before anything is sent.
 */
export async function updateOrderPayment(
  orderId: string,
  payment: { paymentStatus: "PAID"; paymentMethod: PaymentMethod },
  till: CollectingTill | undefined,
  key: IntentKey,
): Promise<Order> {
  const refusal = collectionRefusal(payment.paymentMethod, till);
  if (refusal) throw new Error(refusal);
  const body: { paymentStatus: PaymentStatus; paymentMethod: PaymentMethod } & Partial<CollectingTill> = {
    paymentStatus: payment.paymentStatus,
    paymentMethod: payment.paymentMethod,
  };
  if (till) {
    body.shiftId = till.shiftId;
    body.deviceId = till.deviceId;
  }
  return endpoint<Order>(api.patch(apiPath`/orders/${orderId}/payment`, body, keyHeader(key)));
}

/**
 * PATCH /orders/{id}/payment with `paymentStatus` alone: the payment undone. It sets the status to
 * a value, so sent twice it does the same, and goes without a key.
 */
export function undoOrderPayment(orderId: string): Promise<Order> {
  return endpoint<Order>(api.patch(apiPath`/orders/${orderId}/payment`, { paymentStatus: "UNPAID" }));
}

/** PATCH /orders/{id}/notes with the text as typed. */
export function updateOrderNotes(orderId: string, notes: string): Promise<Order> {
  return endpoint<Order>(api.patch(apiPath`/orders/${orderId}/notes`, { notes }));
}
