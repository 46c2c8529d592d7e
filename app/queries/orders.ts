/**
 * The till's and the orders' server data: what the screens load (keyed by what they read) and the
 * writes they send. Screens reach the order, loyalty and store services only through here.
 */
import type { IntentKey } from "@/models/intentKey";
import type { OrderQuery } from "@/models/orderList";
import type {
  CreateOrderBody,
  Order,
  OrderStatus,
  PaymentMethod,
  PaymentStatus,
  SaleLine,
} from "@/models/sale";
import type { CollectingTill } from "@/models/shift";
import { isRecord } from "@/services/api/apiErrors";
import { addPurchase, findOrCreateCard, getCardByCode, validateReward } from "@/services/api/loyaltyService";
import {
  addItemsToOrder,
  createOrder,
  getOrder,
  listOrders,
  setOrderItemReady,
  updateOrderNotes,
  updateOrderPayment,
  updateOrderStatus,
} from "@/services/api/orderService";
import { listOpenOrders, listTables, startTableSession } from "@/services/api/poolTableService";
import { listDevices } from "@/services/api/shiftService";
import { getStoreMenu } from "@/services/api/storeService";
import { serverQuery } from "./core";

export type { AppendAnswer } from "@/services/api/orderService";
export { CREATE_ORDER_ERROR, OrderCreationError } from "@/services/api/orderService";

/** The menu of a store as the till's grid shows it, naming its store. */
export const tillMenuQuery = (storeId: string) =>
  serverQuery(["menu", "till", storeId], async () => ({ storeId, menu: await getStoreMenu(storeId) }));

/** One order, read by id (the order the till adds to, an order opened from another screen). */
export const orderQuery = (orderId: string) =>
  serverQuery(["orders", "one", orderId], () => getOrder(orderId));

/** A page of the order list of a store and a till. */
export const orderPageQuery = (query: OrderQuery) =>
  serverQuery(["orders", "list", query.storeId ?? null, query.deviceId ?? null, query.skip ?? 0], () =>
    listOrders(query),
  );

/** The store's open orders, for the checkout's picker. */
export const openOrdersQuery = (storeId: string) =>
  serverQuery(["orders", "open", storeId], () => listOpenOrders(storeId));

/** The devices of a store (all with none), for the list's till filter. */
export const devicesQuery = (storeId: string | null) =>
  serverQuery(["devices", storeId], () => listDevices(storeId ?? undefined));

/** The free tables of a store, for the order sheet's billiard start. */
export const freeTablesQuery = (storeId: string) =>
  serverQuery(["tables", storeId, "free"], () =>
    listTables(storeId).then((all) => all.filter((t) => (t.sessions?.length ?? 0) === 0)),
  );

/** The writes of the till and the order sheet. */
export const orderWrites = {
  createSale: (body: CreateOrderBody, key: IntentKey) => createOrder(body, key),
  append: (orderId: string, lines: readonly SaleLine[], key: IntentKey) =>
    addItemsToOrder(orderId, lines, key),
  setPayment: (
    orderId: string,
    payment: { paymentStatus: PaymentStatus; paymentMethod?: PaymentMethod },
    till?: CollectingTill,
    key?: IntentKey,
  ) => updateOrderPayment(orderId, payment, till, key),
  setStatus: (orderId: string, status: OrderStatus) => updateOrderStatus(orderId, status),
  setReady: (orderId: string, itemId: string, ready: boolean) => setOrderItemReady(orderId, itemId, ready),
  setNotes: (orderId: string, notes: string) => updateOrderNotes(orderId, notes),
  read: (orderId: string) => getOrder(orderId),
  startTable: startTableSession,
};

/**
 * The loyalty card of an order's phone, found or created (one card per phone, so asked again it
 * finds the same card): the order sheet's and the sale's loyalty block, read afresh for each order.
 */
export const cardOfPhoneQuery = (orderId: string, phoneNumber: string, fullName: string) =>
  serverQuery(["loyalty", "order", orderId, phoneNumber, fullName], () =>
    findOrCreateCard({ phoneNumber, ...(fullName ? { fullName } : {}) }),
  );

/** The loyalty card of a sale: its lookup, its points and its gift. */
export const saleLoyalty = {
  findOrCreate: findOrCreateCard,
  byCode: getCardByCode,
  addPurchase,
  validateReward,
};

/**
 * The order a write's first answer carried, as the back-end stored it (`{ data: order }`, or the
 * order itself), or null when it carries none.
 */
export function orderOfAnswer(answer: unknown): Order | null {
  const inner = recordOfAnswer(answer);
  return typeof inner.id === "string" && typeof inner.reference === "string"
    ? (inner as unknown as Order)
    : null;
}

/** The record a write's first answer carried (under `data`, `result`, or itself), else an empty one. */
export function recordOfAnswer(answer: unknown): Record<string, unknown> {
  if (!isRecord(answer)) return {};
  if (isRecord(answer.data)) return answer.data;
  if (isRecord(answer.result)) return answer.result;
  return answer;
}
