/**
 * The till's and the orders' server data: what the screens load (keyed by what they read) and the
 * writes they send. Screens reach the order, loyalty and store services only through here.
 */
import type { IntentKey } from "@/models/intentKey";
import {
  FIRST_LOAD_TIMEOUT_MS,
  FIRST_LOAD_TIMEOUT_TEXT,
  ORDER_PAGE_SIZE,
  type OrderQuery,
} from "@/models/orderList";
import type { CreateOrderBody, Order, OrderStatus, PaymentMethod, SaleLine } from "@/models/sale";
import type { CollectingTill } from "@/models/shift";
import { isRecord } from "@/services/api/apiErrors";
import { addPurchase, findOrCreateCard, getCardByCode, validateReward } from "@/services/api/loyaltyService";
import {
  addItemsToOrder,
  createOrder,
  getOrder,
  listOrders,
  setOrderItemReady,
  undoOrderPayment,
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

/** A request that fails with `text` when it has not answered within `ms`. */
function withTimeout<T>(request: Promise<T>, ms: number, text: string): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(text)), ms);
    request.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

/** Each answer is a new record, so an effect on it runs once per answer, even for an equal page. */
export interface PageAnswer {
  page: Order[];
}

/**
 * The first page of the order list of a store and a till, as it was asked by the list's opening
 * `opening` ("↻" starts a new list): it fails after its own time-out, told in its own words.
 */
export const firstOrderPageQuery = (storeId: string | null, deviceId: string | null, opening: number) =>
  serverQuery(["orders", "list", storeId, deviceId, "first", opening], () =>
    withTimeout(
      listOrders({ storeId, deviceId, limit: ORDER_PAGE_SIZE, skip: 0 }),
      FIRST_LOAD_TIMEOUT_MS,
      FIRST_LOAD_TIMEOUT_TEXT,
    ).then((page): PageAnswer => ({ page })),
  );

/** One tick of the list's poll: the newest page of the store and till. */
export const orderPollQuery = (storeId: string | null, deviceId: string | null, tick: number) =>
  serverQuery(["orders", "list", storeId, deviceId, "poll", tick], () =>
    listOrders({ storeId, deviceId, limit: ORDER_PAGE_SIZE, skip: 0 }).then((page): PageAnswer => ({ page })),
  );

/** A further page of the list, from the count loaded. */
export const orderPageQuery = (query: OrderQuery) =>
  serverQuery(
    ["orders", "list", query.storeId ?? null, query.deviceId ?? null, "page", query.skip ?? 0],
    () => listOrders(query),
  );

/**
 * One poll of the desktop's watch of new orders: the pending orders of a store (all with none).
 * Each poll is its own request, numbered by the watch.
 */
export const pendingWatchQuery = (storeId: string | null, poll: number) =>
  serverQuery(["orders", "watch", storeId, poll], () =>
    listOrders({ status: "PENDING", storeId: storeId ?? undefined, limit: 50, skip: 0 }),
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
  collect: (
    orderId: string,
    payment: { paymentStatus: "PAID"; paymentMethod: PaymentMethod },
    till: CollectingTill | undefined,
    key: IntentKey,
  ) => updateOrderPayment(orderId, payment, till, key),
  undoPayment: (orderId: string) => undoOrderPayment(orderId),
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
