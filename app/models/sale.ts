/**
 * Sale records: the order as the back-end keeps it, its enumerations, and the two bodies the till
 * sends (a new order, lines appended to an open one), with the rules that build them.
 */

export type OrderType = "ON_SITE" | "TAKEAWAY" | "DELIVERY";
export type OrderStatus = "PENDING" | "DELIVERED" | "CANCELLED";
export type PaymentStatus = "PAID" | "UNPAID";
export type PaymentMethod = "CASH" | "MVOLA" | "ORANGE_MONEY" | "CARD";

export const ORDER_TYPES: readonly OrderType[] = ["ON_SITE", "TAKEAWAY", "DELIVERY"];
export const ORDER_STATUSES: readonly OrderStatus[] = ["PENDING", "DELIVERED", "CANCELLED"];
export const PAYMENT_STATUSES: readonly PaymentStatus[] = ["PAID", "UNPAID"];
export const PAYMENT_METHODS: readonly PaymentMethod[] = ["CASH", "MVOLA", "ORANGE_MONEY", "CARD"];

export interface OrderItemOption {
  id: string;
  name: string;
  priceAdjustment: number;
}

export interface OrderItem {
  id?: string;
  /** Absent on a billiard time charge, which the back-end adds. */
  menuItemId?: string;
  name: string;
  price: number;
  quantity: number;
  options: OrderItemOption[];
  subtotal: number;
  isReady?: boolean;
}

export interface Payment {
  method: PaymentMethod;
  amount: number;
}

export interface Order {
  id: string;
  reference: string;
  type: OrderType;
  payments?: Payment[];
  paymentMethod?: PaymentMethod;
  paymentStatus: PaymentStatus;
  customerName: string;
  customerPhone: string;
  total: number;
  notes?: string;
  storeId?: string;
  shiftId?: string;
  deviceId?: string;
  items: OrderItem[];
  status: OrderStatus;
  createdAt: string;
  createdBy?: { fullName: string };
  store?: { name: string; address?: string };
  device?: { name: string };
  deliveryAddress?: string;
  deliveryFee?: number;
  packagingTotal?: number;
  tableSessions?: { startedAt: string; table: { name: string } }[];
}

/** One line of the cart as the order body needs it. */
export interface SaleLine {
  menuItemId: string;
  name: string;
  /** Unit price including the chosen options' adjustments. */
  price: number;
  quantity: number;
  options: readonly OrderItemOption[];
  /** Packaging charged per unit on take-away sales; 0 when absent. */
  packagingPrice?: number;
}

export type SalePayment =
  | { mode: "single"; method: PaymentMethod }
  | { mode: "split"; payments: readonly Payment[] }
  | { mode: "deferred" };

export interface SaleInput {
  type: OrderType;
  payment: SalePayment;
  customerName: string;
  /** The phone typed at checkout. */
  customerPhone: string;
  /** Automatic loyalty switched on in the settings. */
  loyaltyAutoEnabled?: boolean;
  /** Phone of the customer of the loyalty card found at checkout, if any. */
  cardCustomerPhone?: string | null;
  comment?: string;
  /** A reward was validated on the card found at checkout. */
  giftValidated?: boolean;
  activeStoreId?: string | null;
  defaultStoreId?: string | null;
  shiftId?: string | null;
  deviceId?: string | null;
  lines: readonly SaleLine[];
}

/** What the till sends to create a sale: the fields of `Order` it writes, in their order. */
export type CreateOrderBody = Pick<
  Order,
  | "type"
  | "payments"
  | "paymentMethod"
  | "paymentStatus"
  | "customerName"
  | "customerPhone"
  | "total"
  | "notes"
  | "storeId"
  | "shiftId"
  | "deviceId"
  | "items"
>;

export const GIFT_NOTE = "🎁 Cadeau fidélité offert";

/** The order lines as sent: options copied without their group, subtotal = price × quantity. */
export function buildOrderItems(lines: readonly SaleLine[]): OrderItem[] {
  return lines.map((line) => ({
    menuItemId: line.menuItemId,
    name: line.name,
    price: line.price,
    quantity: line.quantity,
    options: line.options.map((option) => ({
      id: option.id,
      name: option.name,
      priceAdjustment: option.priceAdjustment,
    })),
    subtotal: line.price * line.quantity,
  }));
}

function customerPhoneOf(input: SaleInput): string {
  const typed = (input.customerPhone ?? "").trim();
  if (input.loyaltyAutoEnabled) return typed || "-";
  const fromCard = (input.cardCustomerPhone ?? "").trim();
  return fromCard || typed || "-";
}

/** A sale's note: the trimmed comment and, once the gift was validated, the gift mark, joined by " | ". */
export function saleNotes(
  comment: string | undefined,
  giftValidated: boolean | undefined,
): string | undefined {
  const parts = [(comment ?? "").trim(), giftValidated ? GIFT_NOTE : ""].filter((p) => p !== "");
  return parts.length > 0 ? parts.join(" | ") : undefined;
}

/** The creation body of a sale, keys in the order the back-end documents; absent keys are left out. */
export function buildCreateOrderBody(input: SaleInput): CreateOrderBody {
  const items = buildOrderItems(input.lines);
  let total = items.reduce((sum, item) => sum + item.subtotal, 0);
  if (input.type === "TAKEAWAY") {
    total += input.lines.reduce((sum, line) => sum + (line.packagingPrice ?? 0) * line.quantity, 0);
  }
  const body: Partial<CreateOrderBody> = { type: input.type };
  if (input.payment.mode === "single") body.paymentMethod = input.payment.method;
  if (input.payment.mode === "split") {
    body.payments = input.payment.payments
      .filter((p) => p.amount > 0)
      .map((p) => ({ method: p.method, amount: p.amount }));
  }
  body.paymentStatus = input.payment.mode === "deferred" ? "UNPAID" : "PAID";
  body.customerName = (input.customerName ?? "").trim() || "Client";
  body.customerPhone = customerPhoneOf(input);
  body.total = total;
  const notes = saleNotes(input.comment, input.giftValidated);
  if (notes !== undefined) body.notes = notes;
  const storeId = input.activeStoreId || input.defaultStoreId;
  if (storeId) body.storeId = storeId;
  if (input.shiftId) body.shiftId = input.shiftId;
  if (input.deviceId) body.deviceId = input.deviceId;
  body.items = items;
  return body as CreateOrderBody;
}

/** The lines of `after` whose id was not on the order as it was loaded before the append. */
export function newLinesAfterAppend(before: Pick<Order, "items">, after: Pick<Order, "items">): OrderItem[] {
  const known = new Set(before.items.map((item) => item.id));
  return after.items.filter((item) => !known.has(item.id));
}

/**
 * The lines an append sends to the kitchen: exactly those this append created (the ids its answer
 * names; from a back-end that names none, the lines not on the order as loaded before), leaving out
 * billiard time charges, which have no menu item.
 */
export function kitchenLinesOfAppend(
  before: Pick<Order, "items">,
  after: Pick<Order, "items">,
  appendedItemIds: readonly string[] | null,
): OrderItem[] {
  const ids = appendedItemIds ? new Set(appendedItemIds) : null;
  const created = ids
    ? after.items.filter((item) => item.id !== undefined && ids.has(item.id))
    : newLinesAfterAppend(before, after);
  return created.filter((item) => !!item.menuItemId);
}
