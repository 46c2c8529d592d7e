/** Payment and status changes of the order detail sheet, with their refusals. */
import { usePos } from "@/context/PosContext";
import { useAction } from "@/hooks/useAction";
import type { Binding } from "@/hooks/useBinding";
import { useShiftLetGo } from "@/hooks/useShiftLetGo";
import { ORDER_STATUS_LABELS, PAYMENT_METHOD_LABELS } from "@/i18n/labels";
import { formatMoney } from "@/models/cart";
import { paymentRows } from "@/models/orderDetail";
import { type Order, type OrderStatus, PAYMENT_METHODS, type PaymentMethod } from "@/models/sale";
import { collectingTill, collectionRefusal } from "@/models/shift";
import { requestPrint } from "@/screens/pos/requestPrint";
import { errorText } from "@/services/api/apiErrors";
import { getOrder, updateOrderPayment, updateOrderStatus } from "@/services/api/orderService";
import { refusalText } from "@/services/api/refusal";
import { Alert } from "@/utils/Alert";

/** The back-end's refusal of a payment on an order paid already. */
const ALREADY_PAID = "Commande déjà payée";

function isAlreadyPaid(refusal: string): boolean {
  return refusal.trim().startsWith(ALREADY_PAID);
}

/** How the order was paid, as the sheet now shows it. */
function alreadyPaidMessage(now: Order | null): string {
  const rows = now?.paymentStatus === "PAID" ? paymentRows(now) : [];
  if (rows.length === 0) return "Cette commande a été encaissée entre-temps.";
  const how = rows
    .map((row) => (row.amount !== undefined ? `${row.label} · ${formatMoney(row.amount)}` : row.label))
    .join(", ");
  return `Cette commande a été encaissée entre-temps : ${how}.`;
}

/** The receipt follows the payment's answer, even when its sheet was closed meanwhile. */
function printPaid(answered: Order): Order {
  if (answered.paymentStatus === "PAID") requestPrint(answered, { printReceipt: true, printKitchen: false });
  return answered;
}

/** A refusal of a payment on an order paid meanwhile, with the order as it now stands. */
class PaidMeanwhile extends Error {
  constructor(
    refusal: string,
    readonly now: Order | null,
  ) {
    super(refusal);
  }
}

/** One change of the order: its request, its refusal once the sheet is closed, its live fallback. */
interface Change {
  send: () => Promise<Order>;
  /** "Encaissement de la commande C-12 refusé". */
  refusal: string;
  failure: string;
  /** The shift of this till a collection names: only its refusal may let that shift go. */
  collectedOn?: string;
}

/** The refusal of a change of `order`, naming it by its reference. */
export function statusRefusal(order: Order, target: OrderStatus): string {
  return target === "CANCELLED"
    ? `Annulation de la commande ${order.reference} refusée`
    : `Passage de la commande ${order.reference} à « ${ORDER_STATUS_LABELS[target]} » refusé`;
}

/**
 * The payment toggle and the status buttons of the sheet. Payment and status share one busy flag;
 * each answer refreshes the order's row, and shows something only while the sheet shows that order.
 * A refusal that lands once the sheet is closed is told naming the order's reference.
 */
export function useOrderChange(
  order: Order,
  sheet: Binding,
  onUpdated: (order: Order) => void,
  onClose: () => void,
) {
  const { activeShift, device } = usePos();
  const letShiftGo = useShiftLetGo();
  const cancelled = order.status === "CANCELLED";

  // The refusal is read once the order is known again (paid meanwhile at another till), so the row
  // shows the payment whether the sheet is still open or not.
  const sendChange = async (c: Change, orderId: string): Promise<Order | undefined> => {
    let answered: Order;
    try {
      answered = await c.send();
    } catch (error) {
      const refusal = errorText(error, "");
      // The shift's own alert tells this refusal.
      if (letShiftGo(refusal, c.collectedOn)) return undefined;
      if (!isAlreadyPaid(refusal)) throw error;
      const now = await getOrder(orderId).catch(() => null);
      if (now) onUpdated(now);
      throw new PaidMeanwhile(refusal, now);
    }
    onUpdated(answered);
    return answered;
  };

  const change = useAction((c: Change) => sendChange(c, order.id), sheet, {
    refusal: (c) => c.refusal,
    failed: (error, c) => {
      if (error instanceof PaidMeanwhile) Alert.alert(ALREADY_PAID, alreadyPaidMessage(error.now));
      else Alert.alert("Erreur", refusalText(error, c.failure));
    },
  });

  const collect = (method: PaymentMethod) => {
    const till = collectingTill(activeShift, device);
    const refusal = collectionRefusal(method, till);
    if (refusal) {
      Alert.alert("Encaisser", refusal);
      return;
    }
    void change.run({
      send: () =>
        updateOrderPayment(order.id, { paymentStatus: "PAID", paymentMethod: method }, till).then(printPaid),
      refusal: `Encaissement de la commande ${order.reference} refusé`,
      failure: "Impossible de modifier le paiement",
      collectedOn: till?.shiftId,
    });
  };

  const pay = () => {
    if (change.busy) return;
    if (cancelled) {
      Alert.alert("Commande annulée", "Une commande annulée ne peut pas être encaissée.", [{ text: "OK" }]);
      return;
    }
    if (order.paymentStatus === "PAID") {
      Alert.alert(
        "Annuler le paiement ?",
        "Cette commande est déjà marquée comme payée. Repasser son statut à non payée retirera l'encaissement enregistré.",
        [
          { text: "Non", style: "cancel" },
          {
            text: "Oui, annuler le paiement",
            style: "destructive",
            onPress: () => {
              void change.run({
                send: () => updateOrderPayment(order.id, { paymentStatus: "UNPAID" }),
                refusal: `Annulation du paiement de la commande ${order.reference} refusée`,
                failure: "Impossible de modifier le paiement",
              });
            },
          },
        ],
      );
      return;
    }
    Alert.alert("Encaisser", "Mode de paiement reçu :", [
      ...PAYMENT_METHODS.map((method) => ({
        text: PAYMENT_METHOD_LABELS[method],
        onPress: () => collect(method),
      })),
      { text: "Annuler", style: "cancel" as const },
    ]);
  };

  const moveTo = (target: OrderStatus) => {
    const send = () => {
      void change
        .run({
          send: () => updateOrderStatus(order.id, target),
          refusal: statusRefusal(order, target),
          failure: "Impossible de changer le statut",
        })
        .then((answered) => {
          if (answered && (target === "DELIVERED" || target === "CANCELLED")) onClose();
        });
    };
    if (target !== "CANCELLED") return send();
    Alert.alert("Annuler la commande ?", "Une commande annulée ne peut plus être reprise.", [
      { text: "Non", style: "cancel" },
      { text: "Oui, annuler", style: "destructive", onPress: send },
    ]);
  };

  return { change, pay, moveTo };
}
