/** Payment and status changes of the order detail sheet, with their refusals. */
import { usePos } from "@/context/PosContext";
import { useAction } from "@/hooks/useAction";
import type { Binding } from "@/hooks/useBinding";
import { useShiftLetGo } from "@/hooks/useShiftLetGo";
import { PAYMENT_METHOD_LABELS } from "@/i18n/labels";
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

/**
 * The payment toggle and the status buttons of the sheet. Payment and status share one busy flag;
 * each answer refreshes the order's row, and alerts only while the sheet shows that order.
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

  // `collectedOn` is the shift of this till that a collection names: only its refusal may let that
  // shift go; an undo or a cancellation names none.
  const change = useAction(async (request: () => Promise<Order>, failure: string, collectedOn?: string) => {
    const live = sheet.bind();
    const orderId = order.id;
    try {
      const answered = await request();
      onUpdated(answered);
      return answered;
    } catch (error) {
      const refusal = errorText(error, "");
      if (letShiftGo(refusal, collectedOn)) return undefined;
      if (isAlreadyPaid(refusal)) {
        // Paid meanwhile (at another till): the sheet shows the order as it now stands.
        const now = await getOrder(orderId).catch(() => null);
        if (now) onUpdated(now);
        if (live()) Alert.alert(ALREADY_PAID, alreadyPaidMessage(now));
        return undefined;
      }
      if (live()) Alert.alert("Erreur", refusalText(error, failure));
      return undefined;
    }
  }, sheet);

  const collect = (method: PaymentMethod) => {
    const till = collectingTill(activeShift, device);
    const refusal = collectionRefusal(method, till);
    if (refusal) {
      Alert.alert("Encaisser", refusal);
      return;
    }
    void change.run(
      () =>
        updateOrderPayment(order.id, { paymentStatus: "PAID", paymentMethod: method }, till).then(printPaid),
      "Impossible de modifier le paiement",
      till?.shiftId,
    );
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
              void change.run(
                () => updateOrderPayment(order.id, { paymentStatus: "UNPAID" }),
                "Impossible de modifier le paiement",
              );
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
        .run(() => updateOrderStatus(order.id, target), "Impossible de changer le statut")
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
