/** Payment and status changes of the order detail sheet, with their refusals. */
import { usePos } from "@/context/PosContext";
import type { Binding } from "@/hooks/useBinding";
import { useShiftLetGo } from "@/hooks/useShiftLetGo";
import { ORDER_STATUS_LABELS, PAYMENT_METHOD_LABELS } from "@/i18n/labels";
import { formatMoney } from "@/models/cart";
import { paymentRows } from "@/models/orderDetail";
import { type Order, type OrderStatus, PAYMENT_METHODS, type PaymentMethod } from "@/models/sale";
import { collectingTill, collectionRefusal } from "@/models/shift";
import {
  errorText,
  type KeptIntent,
  OUTCOME_UNKNOWN_TEXT,
  refusalText,
  STILL_RECORDING_TEXT,
  useAction,
  useIntent,
  usePendingWrite,
} from "@/queries/core";
import { orderOfAnswer, orderWrites } from "@/queries/orders";
import { requestPrint } from "@/screens/pos/requestPrint";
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

/** What a payment of this till recorded by an attempt whose answer was lost says, naming the order. */
function paymentRecordedMessage(order: Order): string {
  const rows = paymentRows(order);
  const how = rows.map((row) => row.label).join(", ");
  return how
    ? `Encaissement de ${order.reference} enregistré : ${how}.`
    : `Encaissement de ${order.reference} enregistré.`;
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
  send: () => Promise<Order | undefined>;
  /** "Encaissement de la commande C-12 refusé". */
  refusal: string;
  failure: string;
  /** The status a status change moves the order to: its button is the one shown busy. */
  status?: OrderStatus;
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

  // The payment of this order is one intent, kept in the session's store: a sheet closed and opened
  // again after a lost answer finds it, and its next press learns what the first one recorded.
  const paid = (answered: Order) => {
    onUpdated(answered);
    printPaid(answered);
    Alert.alert("Encaissement enregistré", paymentRecordedMessage(answered));
  };
  const payment: KeptIntent = useIntent(["order", order.id, "payment"], {
    recorded: (answer) => {
      const answered = orderOfAnswer(answer);
      if (answered) paid(answered);
    },
  });

  // The refusal is read once the order is known again (paid meanwhile at another till), so the row
  // shows the payment whether the sheet is still open or not.
  const sendChange = async (c: Change, orderId: string): Promise<Order | undefined> => {
    let answered: Order | undefined;
    // A payment sent again after its own lost answer, refused as paid: that payment is this till's.
    const retried = c.collectedOn !== undefined && payment.lost;
    try {
      answered = await c.send();
    } catch (error) {
      const refusal = errorText(error, "");
      // The shift's own alert tells this refusal.
      if (letShiftGo(refusal, c.collectedOn)) return undefined;
      if (!isAlreadyPaid(refusal)) throw error;
      const now = await orderWrites.read(orderId).catch(() => null);
      if (retried && now?.paymentStatus === "PAID") {
        paid(now);
        return now;
      }
      if (now) onUpdated(now);
      throw new PaidMeanwhile(refusal, now);
    }
    // Recorded by the attempt whose answer was lost: the read-back told it.
    if (!answered) return undefined;
    onUpdated(answered);
    return answered;
  };

  const changeKey = ["order", order.id, "change"] as const;
  const change = useAction((c: Change) => sendChange(c, order.id), sheet, {
    // Payment and status share one flag: one change of the order at a time, on every opening.
    key: changeKey,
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
    const body = { paymentStatus: "PAID" as const, paymentMethod: method };
    void change.run({
      send: () =>
        payment
          .send([body, till ?? null], (key) => orderWrites.collect(order.id, body, till, key))
          .then((answered) => answered && printPaid(answered)),
      refusal: `Encaissement de la commande ${order.reference} refusé`,
      failure: "Impossible de modifier le paiement",
      collectedOn: till?.shiftId,
    });
  };

  // After a lost answer, the next press first learns what became of it: recorded, the payment is
  // this till's and is told (its receipt printed); never seen, the methods are offered again.
  const readBack = useAction(
    async () => {
      const settled = await payment.settle();
      if (settled === "running") throw new Error(STILL_RECORDING_TEXT);
      if (settled === "unknown") throw new Error(OUTCOME_UNKNOWN_TEXT);
      return settled;
    },
    sheet,
    {
      key: ["order", order.id, "payment-check"],
      done: (settled) => {
        if (settled === "free") offerMethods();
      },
      failed: (error) => Alert.alert("Encaisser", refusalText(error, OUTCOME_UNKNOWN_TEXT)),
    },
  );

  const offerMethods = () =>
    Alert.alert("Encaisser", "Mode de paiement reçu :", [
      ...PAYMENT_METHODS.map((method) => ({
        text: PAYMENT_METHOD_LABELS[method],
        onPress: () => collect(method),
      })),
      { text: "Annuler", style: "cancel" as const },
    ]);

  const pay = () => {
    if (change.busy || readBack.busy) return;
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
                send: () => orderWrites.undoPayment(order.id),
                refusal: `Annulation du paiement de la commande ${order.reference} refusée`,
                failure: "Impossible de modifier le paiement",
              });
            },
          },
        ],
      );
      return;
    }
    if (payment.lost) void readBack.run();
    else offerMethods();
  };

  const moveTo = (target: OrderStatus) => {
    const send = () => {
      void change
        .run({
          send: () => orderWrites.setStatus(order.id, target),
          refusal: statusRefusal(order, target),
          status: target,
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

  // The status being set, on every opening of the sheet while its change runs.
  const moving = usePendingWrite<[Change]>(changeKey)?.[0]?.status ?? null;
  return { change: { ...change, busy: change.busy || readBack.busy }, pay, moveTo, moving };
}
