import { type RefObject, useRef, useState } from "react";
import { usePos } from "@/context/PosContext";
import { usePym } from "@/context/PymContext";
import { useBinding, useShiftLetGo } from "@/hooks";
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
import { isLostAnswer, refusalText, STILL_RECORDING_TEXT, useAction, useIntent } from "@/queries/core";
import { OrderCreationError, orderOfAnswer, orderWrites, saleLoyalty } from "@/queries/orders";
import { Alert } from "@/utils/Alert";
import { askAgain } from "./askAgain";
import { requestPrint } from "./requestPrint";

/** What a sale sent holds, to finish it once its order is known (answered, or read back by key). */
export interface SentSale {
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
  /** The cart's own id: one cart is one sale, whatever openings of the sheet send it. */
  cartId: string;
  /** What the sale of this cart sent last, kept by the till across the sheet's openings. */
  sentSale: RefObject<SentSale | null>;
  /** The checkout's form as it is now, read when the sale is sent. */
  form: () => CheckoutState;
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
  const { cart, cartId, sentSale, form, total, loyaltyMode, card, giftCardId, onClose } = input;
  const { onSaleFinished, onLoyaltyStep } = input;
  const { activeStore, activeShift, device } = usePos();
  const { config } = usePym();
  const letShiftGo = useShiftLetGo();
  // One cart to one order: the sale's intent is kept in the session's store under the cart, across
  // its retries and the sheet closed and opened again. A sale whose answer was lost is read back
  // by its key before anything else ("Valider" again, or closing the sheet).
  const saleKey = ["sale", cartId, "create"] as const;
  const recordedSale = useRef<Order | null>(null);
  const sale = useIntent(saleKey, {
    recorded: (answer) => {
      recordedSale.current = orderOfAnswer(answer);
    },
  });
  const giftIntent = useIntent(["sale", cartId, "gift"]);
  const purchaseIntent = useIntent(["sale", cartId, "purchase"]);
  const sheet = useBinding("checkout", "Vente refusée");
  const [giftValidated, setGiftValidated] = useState(false);

  /** The gift chosen on the card, taken now that the order exists; a lost answer may be sent again. */
  const takeGift = async (order: Order, cardId: string, comment: string): Promise<Order> => {
    for (;;) {
      try {
        await giftIntent.send(cardId, (key) => saleLoyalty.validateReward(cardId, key));
      } catch (error) {
        if (!isLostAnswer(error)) {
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
      const marked = await orderWrites.setNotes(order.id, notes).catch(() => null);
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
        .send([cardId, body], (key) => saleLoyalty.addPurchase(cardId, body, key))
        .catch(() => undefined);
    }
    if (next.automaticPhone) {
      onLoyaltyStep({ ...order, total: sent.total }, next.automaticPhone);
      return;
    }
    requestPrint(order, paid ? PRINT_REQUESTS.paidSale : PRINT_REQUESTS.deferredSale);
    onSaleFinished(order);
  };

  /** The sale recorded by an earlier attempt, told by the read-back, finished as it was sent. */
  const finishRecorded = async (): Promise<boolean> => {
    const recorded = recordedSale.current;
    recordedSale.current = null;
    if (!recorded || !sentSale.current) return false;
    await finishWith(recorded, sentSale.current);
    return true;
  };

  const submit = useAction(
    async () => {
      const state = form();
      const checked = validateCheckout(state, total);
      if (!checked.ok && !sale.lost) {
        Alert.alert(checked.title, checked.message);
        return;
      }
      const payment = checked.ok ? checked.payment : ({ mode: "deferred" } as const);
      const body = buildCreateOrderBody(
        saleInputOf(state, payment, cart, {
          loyaltyAutoEnabled: loyaltyMode === "automatic",
          cardCustomerPhone: loyaltyMode === "manual" ? (card?.customer?.phoneNumber ?? null) : null,
          activeStoreId: activeStore?.id,
          defaultStoreId: config?.defaultStoreId,
          shiftId: activeShift?.id,
          deviceId: device?.id,
        }),
      );
      const sent: SentSale = {
        paid: payment.mode !== "deferred",
        total,
        comment: state.comment,
        loyalty: {
          mode: loyaltyMode,
          phone: state.customerPhone,
          card: loyaltyMode === "manual" ? card : null,
          giftCardId,
        },
      };
      let order: Order | undefined;
      try {
        order = await sale.send(body, (key) => {
          // Checked again now that the earlier attempt is known to have recorded nothing.
          if (!checked.ok) throw new CheckoutRefusal(checked.title, checked.message);
          sentSale.current = sent;
          return orderWrites.createSale(body, key);
        });
      } catch (error) {
        if (error instanceof CheckoutRefusal) {
          Alert.alert(error.title, error.message);
          return;
        }
        // A lost answer is no refusal: the sale may be recorded, and pressing again is safe.
        const lost = isLostAnswer(error);
        // A shift closed elsewhere, or another till's, is let go: no sale can succeed on it.
        const letGo = !lost && error instanceof OrderCreationError && letShiftGo(error.reason, body.shiftId);
        if (!lost && !letGo) throw error;
        if (lost) Alert.alert(SALE_UNANSWERED.title, SALE_UNANSWERED.message);
        else onClose();
        return;
      }
      // Recorded by the attempt whose answer was lost: told, and finished as it was sent.
      if (!order) {
        await finishRecorded();
        return;
      }
      await finishWith(order, sent);
    },
    sheet,
    {
      key: saleKey,
      failed: (error) => Alert.alert("Erreur", refusalText(error, "Impossible de valider la commande")),
    },
  );

  // Closing the sheet after a lost answer reads the sale back first: a recorded sale is finished
  // (tickets, confirmation), never left without its receipt.
  const closeAfterDoubt = useAction(
    async () => {
      const settled = await sale.settle();
      if (settled === "recorded" && (await finishRecorded())) return;
      if (settled === "running") {
        Alert.alert(SALE_UNANSWERED.title, STILL_RECORDING_TEXT);
        return;
      }
      if (settled === "unknown") {
        const u = SALE_UNCHECKED;
        Alert.alert(u.title, u.message, [
          { text: u.stay, style: "cancel" },
          { text: u.leave, style: "destructive", onPress: onClose },
        ]);
        return;
      }
      onClose();
    },
    sheet,
    { key: ["sale", cartId, "check"] },
  );

  /** The last sale sent may be recorded (its answer was lost): closing reads it back first. */
  const mayBeRecorded = () => sale.lost;

  return { submit, closeAfterDoubt, unanswered: sale.lost, mayBeRecorded, giftValidated };
}

/** A checkout refused by its own rules, once the earlier attempt is known to have recorded nothing. */
class CheckoutRefusal extends Error {
  constructor(
    readonly title: string,
    message: string,
  ) {
    super(message);
  }
}
