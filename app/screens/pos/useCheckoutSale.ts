import { useRef, useState } from "react";
import { usePos } from "@/context/PosContext";
import { usePym } from "@/context/PymContext";
import { useAction, useBinding, useIntent, useShiftLetGo } from "@/hooks";
import type { CartLine } from "@/models/cart";
import {
  type CheckoutState,
  GIFT_UNANSWERED,
  PRINT_REQUESTS,
  SALE_UNANSWERED,
  SALE_UNCHECKED,
  saleInputOf,
  validateCheckout,
} from "@/models/checkout";
import { afterSale, type CounterLoyaltyMode } from "@/models/checkoutLoyalty";
import type { LoyaltyCard } from "@/models/loyalty";
import { buildCreateOrderBody, GIFT_NOTE, type Order, saleNotes } from "@/models/sale";
import { isTimeout, TIMEOUT_TEXT } from "@/services/api/apiErrors";
import { addPurchase, validateReward } from "@/services/api/loyaltyService";
import {
  createOrder,
  getOrderByKey,
  OrderCreationError,
  updateOrderNotes,
} from "@/services/api/orderService";
import { refusalText } from "@/services/api/refusal";
import { Alert } from "@/utils/Alert";
import { askAgain } from "./askAgain";
import { requestPrint } from "./requestPrint";

/** What a sale sent holds, to finish it once its order is known (answered, or read back by key). */
interface SentSale {
  paid: boolean;
  total: number;
  comment: string;
  loyalty: {
    mode: CounterLoyaltyMode;
    phone: string;
    card: LoyaltyCard | null;
    giftCardId: string | null;
  };
}

export interface CheckoutSaleInput {
  cart: readonly CartLine[];
  state: CheckoutState;
  total: number;
  loyaltyMode: CounterLoyaltyMode;
  /** The card found in the sheet's card field (manual loyalty). */
  card: LoyaltyCard | null;
  giftCardId: string | null;
  onClose: () => void;
  onSaleFinished: (order: Order) => void;
  /** A paid sale with a phone, automatic loyalty on: the sheet goes to its loyalty step. */
  onLoyaltyStep: (order: Order, phone: string) => void;
}

/**
 * The sending of the checkout sheet: the sale, then what follows it (the card's gift and purchase,
 * the loyalty step or the tickets and the confirmation).
 */
export function useCheckoutSale(input: CheckoutSaleInput) {
  const { cart, state, total, loyaltyMode, card, giftCardId, onClose, onSaleFinished, onLoyaltyStep } = input;
  const { activeStore, activeShift, device } = usePos();
  const { config } = usePym();
  const letShiftGo = useShiftLetGo();
  // One cart to one order: the sale's key is kept across its retries. A sale whose answer was lost
  // is read back by that key before anything else ("Valider" again, or closing the sheet).
  const sale = useIntent("sale");
  const giftIntent = useIntent("gift");
  const purchaseIntent = useIntent("purchase");
  const sheet = useBinding("checkout", "Vente refusée");
  const sentSale = useRef<SentSale | null>(null);
  const [unanswered, setUnanswered] = useState(false);
  const [giftValidated, setGiftValidated] = useState(false);

  /** The order recorded under the sale's key: the order, null when none is, "failed" when unknown. */
  const readBack = async (): Promise<Order | null | "failed"> => {
    const key = sale.key;
    if (!key || !sale.unanswered) return null;
    let order: Order | null;
    try {
      order = await getOrderByKey(key);
    } catch {
      return "failed";
    }
    if (order) {
      sale.end();
      setUnanswered(false);
    }
    return order;
  };

  /** The gift chosen on the card, taken now that the order exists; a lost answer may be sent again. */
  const takeGift = async (order: Order, cardId: string, comment: string): Promise<Order> => {
    for (;;) {
      try {
        await giftIntent.send(cardId, (key) => validateReward(cardId, key));
      } catch (error) {
        if (!isTimeout(error)) {
          Alert.alert("Fidélité", refusalText(error, "Impossible de valider le cadeau"));
          return order;
        }
        const g = GIFT_UNANSWERED;
        if (await askAgain(g.title, g.message, g.again, g.without)) continue;
        return order;
      }
      setGiftValidated(true);
      // The order and its tickets carry the gift mark only once the card has given it.
      const notes = saleNotes(comment, true) ?? GIFT_NOTE;
      const marked = await updateOrderNotes(order.id, notes).catch(() => null);
      return marked ?? { ...order, notes };
    }
  };

  /** What follows a recorded sale: the card's gift and purchase, the loyalty step or the tickets. */
  const finishWith = async (recorded: Order, sent: SentSale) => {
    let order = recorded;
    const paid = order.paymentStatus ? order.paymentStatus === "PAID" : sent.paid;
    const next = afterSale({ ...sent.loyalty, paid, reference: order.reference, total: sent.total });
    if (next.validateGiftOf) order = await takeGift(order, next.validateGiftOf, sent.comment);
    if (next.purchase) {
      // The sale is recorded whatever happens to its purchase.
      const { cardId, body } = next.purchase;
      await purchaseIntent
        .send([cardId, body], (key) => addPurchase(cardId, body, key))
        .catch(() => undefined);
    }
    if (next.automaticPhone) {
      onLoyaltyStep({ ...order, total: sent.total }, next.automaticPhone);
      return;
    }
    requestPrint(order, paid ? PRINT_REQUESTS.paidSale : PRINT_REQUESTS.deferredSale);
    onSaleFinished(order);
  };

  const submit = useAction(
    async () => {
      const recorded = await readBack();
      if (recorded === "failed") {
        Alert.alert(SALE_UNANSWERED.title, TIMEOUT_TEXT);
        return;
      }
      if (recorded && sentSale.current) {
        await finishWith(recorded, sentSale.current);
        return;
      }
      const checked = validateCheckout(state, total);
      if (!checked.ok) {
        Alert.alert(checked.title, checked.message);
        return;
      }
      const body = buildCreateOrderBody(
        saleInputOf(state, checked.payment, cart, {
          loyaltyAutoEnabled: loyaltyMode === "automatic",
          cardCustomerPhone: loyaltyMode === "manual" ? (card?.customer?.phoneNumber ?? null) : null,
          activeStoreId: activeStore?.id,
          defaultStoreId: config?.defaultStoreId,
          shiftId: activeShift?.id,
          deviceId: device?.id,
        }),
      );
      const sent: SentSale = {
        paid: checked.payment.mode !== "deferred",
        total,
        comment: state.comment,
        loyalty: {
          mode: loyaltyMode,
          phone: state.customerPhone,
          card: loyaltyMode === "manual" ? card : null,
          giftCardId,
        },
      };
      sentSale.current = sent;
      let order: Order;
      try {
        order = await sale.send(body, (key) => createOrder(body, key));
      } catch (error) {
        setUnanswered(sale.unanswered);
        // A lost answer is no refusal: the sale may be recorded, and pressing again is safe.
        const lost = isTimeout(error);
        // A shift closed elsewhere, or another till's, is let go: no sale can succeed on it.
        const letGo = !lost && error instanceof OrderCreationError && letShiftGo(error.reason, body.shiftId);
        if (!lost && !letGo) throw error;
        if (lost) Alert.alert(SALE_UNANSWERED.title, SALE_UNANSWERED.message);
        else onClose();
        return;
      }
      setUnanswered(false);
      await finishWith(order, sent);
    },
    sheet,
    {
      failed: (error) => Alert.alert("Erreur", refusalText(error, "Impossible de valider la commande")),
    },
  );

  // Closing the sheet after a lost answer reads the sale back first: a recorded sale is finished
  // (tickets, confirmation), never left without its receipt.
  const closeAfterDoubt = useAction(async () => {
    const recorded = await readBack();
    if (recorded === "failed") {
      const u = SALE_UNCHECKED;
      Alert.alert(u.title, u.message, [
        { text: u.stay, style: "cancel" },
        { text: u.leave, style: "destructive", onPress: onClose },
      ]);
      return;
    }
    if (recorded && sentSale.current) {
      await finishWith(recorded, sentSale.current);
      return;
    }
    onClose();
  }, sheet);

  /** The last sale sent may be recorded (its answer was lost): closing reads it back first. */
  const mayBeRecorded = () => sale.unanswered;

  return { submit, closeAfterDoubt, unanswered, mayBeRecorded, giftValidated };
}
