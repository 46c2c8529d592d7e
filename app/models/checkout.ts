/**
 * Rules of the checkout sheet and the cash movement sheet: typed amounts, packaging, change, the
 * split editor, validation before sending, the order body and the print requests of each case.
 */
import { type CartLine, formatMoney } from "@/models/cart";
import type { OrderType, Payment, PaymentMethod, SaleInput, SaleLine, SalePayment } from "@/models/sale";
import type { CashMovementType } from "@/models/shift";
import type { CashMovementBody } from "@/services/api/shiftService";
import { colors } from "@/theme/colors";

/** The payment methods in the order every screen offers them. */
export const PAYMENT_METHOD_OPTIONS: readonly { value: PaymentMethod; label: string; icon: string }[] = [
  { value: "CASH", label: "Espèces", icon: "💵" },
  { value: "MVOLA", label: "MVola", icon: "📱" },
  { value: "ORANGE_MONEY", label: "Orange Money", icon: "🟠" },
  { value: "CARD", label: "Carte", icon: "💳" },
];

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)$/;

/**
 * A number typed by a person: every blank removed (no-break and narrow no-break spaces included),
 * the first "," read as "."; null when the text gives no number (empty included).
 */
export function readTypedAmount(text: string | null | undefined): number | null {
  const compact = (text ?? "").replace(/\s/g, "").replace(",", ".");
  if (!DECIMAL.test(compact)) return null;
  const value = Number(compact);
  return Number.isFinite(value) ? value : null;
}

/** True when the text holds nothing but blanks. */
export function isBlankAmount(text: string | null | undefined): boolean {
  return (text ?? "").replace(/\s/g, "") === "";
}

export type CheckoutStep = "form" | "loyalty";

export interface SplitPaymentLine {
  method: PaymentMethod;
  /** The amount as typed. */
  amount: string;
}

export interface CheckoutState {
  orderType: OrderType;
  deferred: boolean;
  split: boolean;
  method: PaymentMethod;
  received: string;
  splitLines: [SplitPaymentLine, SplitPaymentLine];
  comment: string;
  customerName: string;
  customerPhone: string;
}

/** The checkout's free texts, as typed: the sheet keeps them apart from its choices. */
export type CheckoutTexts = Pick<CheckoutState, "received" | "comment" | "customerName" | "customerPhone">;
/** The rest of the checkout's form: what its buttons and the split editor set. */
export type CheckoutChoices = Omit<CheckoutState, keyof CheckoutTexts>;

export function initialCheckoutChoices(): CheckoutChoices {
  return {
    orderType: "ON_SITE",
    deferred: false,
    split: false,
    method: "CASH",
    splitLines: [
      { method: "CASH", amount: "" },
      { method: "MVOLA", amount: "" },
    ],
  };
}

export function initialCheckoutTexts(): CheckoutTexts {
  return { received: "", comment: "", customerName: "", customerPhone: "" };
}

export function initialCheckoutState(): CheckoutState {
  return { ...initialCheckoutChoices(), ...initialCheckoutTexts() };
}

/** Packaging charged on a take-away sale: each line's packaging price × its quantity. */
export function packagingOf(cart: readonly CartLine[], orderType: OrderType): number {
  if (orderType !== "TAKEAWAY") return 0;
  return cart.reduce((sum, line) => sum + (line.packagingPrice ?? 0) * line.quantity, 0);
}

export function totalToPay(cart: readonly CartLine[], orderType: OrderType): number {
  return cart.reduce((sum, line) => sum + line.price * line.quantity, 0) + packagingOf(cart, orderType);
}

/** Cash handed back: received − total when paying cash with a readable received amount, else 0. */
export function changeOf(method: PaymentMethod, received: string, total: number): number {
  if (method !== "CASH" || isBlankAmount(received)) return 0;
  const value = readTypedAmount(received);
  return value === null ? 0 : value - total;
}

/** A split line's amount: its typed text read as a number, 0 when it gives none. */
export function splitAmount(line: SplitPaymentLine): number {
  return readTypedAmount(line.amount) ?? 0;
}

export type SplitBadge = { kind: "ok" | "remaining" | "over"; text: string };

export function splitBadge(lines: readonly SplitPaymentLine[], total: number): SplitBadge {
  const remaining = total - lines.reduce((sum, line) => sum + splitAmount(line), 0);
  if (Math.abs(remaining) <= 1) return { kind: "ok", text: `✓ Total : ${formatMoney(total)}` };
  if (remaining > 1) return { kind: "remaining", text: `Restant : ${formatMoney(remaining)}` };
  return { kind: "over", text: `Dépassement : ${formatMoney(-remaining)}` };
}

/**
 * Typing in a split line. The first line fills the second with what remains of the total when
 * that is 0 or more; the second line changes nothing else.
 */
export function typeSplitAmount(
  lines: readonly [SplitPaymentLine, SplitPaymentLine],
  index: 0 | 1,
  text: string,
  total: number,
): [SplitPaymentLine, SplitPaymentLine] {
  const next: [SplitPaymentLine, SplitPaymentLine] = [{ ...lines[0] }, { ...lines[1] }];
  next[index].amount = text;
  if (index === 0) {
    const rest = total - (readTypedAmount(text) ?? 0);
    if (rest >= 0) next[1].amount = String(rest);
  }
  return next;
}

export type CheckoutValidation =
  { ok: true; payment: SalePayment } | { ok: false; title: string; message: string };

/** The checks of the main button, in order; nothing is sent when one fails. */
export function validateCheckout(state: CheckoutState, total: number): CheckoutValidation {
  if (state.deferred) return { ok: true, payment: { mode: "deferred" } };
  if (state.split) {
    const payments: Payment[] = state.splitLines
      .map((line) => ({ method: line.method, amount: splitAmount(line) }))
      .filter((payment) => payment.amount > 0);
    const sum = payments.reduce((s, payment) => s + payment.amount, 0);
    if (Math.abs(sum - total) > 1) {
      return {
        ok: false,
        title: "Montant invalide",
        message: `La somme des paiements (${formatMoney(sum)}) doit correspondre au total (${formatMoney(total)}).`,
      };
    }
    return { ok: true, payment: { mode: "split", payments } };
  }
  if (state.method === "CASH" && !isBlankAmount(state.received)) {
    const received = readTypedAmount(state.received);
    // A text that gives no number cannot cover anything: it is refused like a short amount.
    if (received === null || received < total) {
      const shown = received === null ? state.received.trim() : formatMoney(received);
      return {
        ok: false,
        title: "Montant insuffisant",
        message: `Le montant reçu (${shown}) est inférieur au total (${formatMoney(total)}).`,
      };
    }
  }
  return { ok: true, payment: { mode: "single", method: state.method } };
}

export interface SaleContext {
  loyaltyAutoEnabled: boolean;
  activeStoreId?: string | null;
  defaultStoreId?: string | null;
  shiftId?: string | null;
  deviceId?: string | null;
  /** Phone of the customer of a loyalty card found at checkout. */
  cardCustomerPhone?: string | null;
  /** A reward was validated on that card. */
  giftValidated?: boolean;
}

export function saleLinesOf(cart: readonly CartLine[]): SaleLine[] {
  return cart.map((line) => ({
    menuItemId: line.menuItemId,
    name: line.name,
    price: line.price,
    quantity: line.quantity,
    options: line.options.map(({ id, name, priceAdjustment }) => ({ id, name, priceAdjustment })),
    packagingPrice: line.packagingPrice,
  }));
}

/** What the order body is made of, once the sheet passed its checks. */
export function saleInputOf(
  state: CheckoutState,
  payment: SalePayment,
  cart: readonly CartLine[],
  context: SaleContext,
): SaleInput {
  return {
    type: state.orderType,
    payment,
    customerName: state.customerName,
    customerPhone: state.customerPhone,
    loyaltyAutoEnabled: context.loyaltyAutoEnabled,
    cardCustomerPhone: context.cardCustomerPhone ?? null,
    comment: state.comment,
    giftValidated: context.giftValidated ?? false,
    activeStoreId: context.activeStoreId ?? null,
    defaultStoreId: context.defaultStoreId ?? null,
    shiftId: context.shiftId ?? null,
    deviceId: context.deviceId ?? null,
    lines: saleLinesOf(cart),
  };
}

/** The print request of each case of the till, laid over the stored printer settings. */
export const PRINT_REQUESTS = {
  paidSale: { printKitchen: true },
  deferredSale: { printKitchen: true, printReceipt: false },
  receiptButton: { printReceipt: true, enabled: true },
  kitchenButton: { printKitchen: true, printReceipt: false, enabled: true },
} as const;

/** A sale whose answer was lost: it may be recorded, and "Valider" reads it back before anything. */
export const SALE_UNANSWERED = {
  title: "Vente peut-être enregistrée",
  message:
    "La connexion a été perdue : la vente a peut-être été enregistrée. Appuyez de nouveau sur « Valider » : la caisse vérifie d'abord si elle l'a été, et ne l'enregistre jamais deux fois.",
  note: "Vente peut-être enregistrée : « Valider » vérifie d'abord si elle l'a été.",
};

/** Closing the sheet while a lost sale cannot be read back. */
export const SALE_UNCHECKED = {
  title: "Vente non vérifiée",
  message:
    "La connexion est toujours perdue : la caisse ne peut pas vérifier si la vente a été enregistrée. Si vous fermez, vérifiez-la dans l'onglet Commandes.",
  stay: "Rester",
  leave: "Fermer quand même",
};

/** A gift whose validation's answer was lost, after the order exists. */
export const GIFT_UNANSWERED = {
  title: "Fidélité",
  message:
    "La connexion a été perdue : le cadeau a peut-être été validé. « Réessayer » le valide sans risque de le compter deux fois.",
  again: "Réessayer",
  without: "Continuer sans le cadeau",
};

// --- Cash movements ------------------------------------------------------------------------------

export const CASH_MOVEMENT_TEXTS: Record<CashMovementType, { button: string; color: string }> = {
  IN: { button: "Enregistrer l'entrée", color: colors.palette.leaf600 },
  OUT: { button: "Enregistrer la sortie", color: colors.palette.red600 },
};

/**
 * What a movement recorded by an attempt whose answer was lost says, naming it: "L'entrée de caisse
 * de 5 000 Ar (Monnaie) est enregistrée."
 */
export function cashMovementRecordedText(movement: {
  type?: unknown;
  amount?: unknown;
  reason?: unknown;
}): string {
  const what = movement.type === "OUT" ? "La sortie de caisse" : "L'entrée de caisse";
  const amount = typeof movement.amount === "number" ? ` de ${formatMoney(movement.amount)}` : "";
  const reason = typeof movement.reason === "string" && movement.reason ? ` (${movement.reason})` : "";
  return `${what}${amount}${reason} est enregistrée.`;
}

export type CashMovementValidation =
  { ok: true; body: CashMovementBody } | { ok: false; title: string; message: string };

export function validateCashMovement(
  type: CashMovementType,
  amountText: string,
  reason: string,
): CashMovementValidation {
  const amount = readTypedAmount(amountText);
  if (amount === null || amount <= 0) {
    return { ok: false, title: "Montant invalide", message: "Saisissez un montant positif." };
  }
  if (reason.trim() === "") {
    return { ok: false, title: "Motif requis", message: "Indiquez le motif de ce mouvement." };
  }
  return { ok: true, body: { type, amount, reason: reason.trim() } };
}
