import { type RefObject, useRef, useState } from "react";
import { useAction, useBinding, useIntent } from "@/hooks";
import { type CartLine, cartAfterSending } from "@/models/cart";
import { kitchenLinesOfAppend, type Order } from "@/models/sale";
import { isTimeout } from "@/services/api/apiErrors";
import { type AppendAnswer, addItemsToOrder, getOrder } from "@/services/api/orderService";
import { refusalText } from "@/services/api/refusal";
import { Alert } from "@/utils/Alert";
import { requestPrint } from "./requestPrint";

/** The order the till adds to: its id at once, with what the picker's row told of it. */
export interface Picked {
  orderId: string;
  reference?: string;
  customerName?: string;
}

/** The lines of an append under way, or of one whose answer was lost, and the order they go to. */
interface Batch {
  orderId: string;
  lines: CartLine[];
}

/**
 * Adding the cart to an open order: the order targeted and the append. The lines being sent are
 * locked (their "−" is refused) until the append is answered; when its answer is lost they stay
 * locked, and the next press sends them again with the same key, so the order gets them once.
 * What is tapped meanwhile stays in the cart for the next press.
 */
export function useOrderTarget(
  cart: CartLine[],
  setCart: (next: (current: CartLine[]) => CartLine[]) => void,
  cartEpoch: RefObject<number>,
) {
  // The order picked is the till's target from the press: the banner names it and the cart goes to
  // it, while the order itself is on its way. Its answer lands only on the pick it was asked for.
  const [picked, setPicked] = useState<Picked | null>(null);
  const [loaded, setLoaded] = useState<Order | null>(null);
  const target = picked && loaded?.id === picked.orderId ? loaded : null;
  const setTarget = (order: Order | null) => {
    setLoaded(order);
    setPicked(
      order ? { orderId: order.id, reference: order.reference, customerName: order.customerName } : null,
    );
  };
  const [batch, setBatch] = useState<Batch | null>(null);
  // Each change of the target (a row, a routed order, "Quitter") takes a new number: an answer
  // sent before it leaves the target alone.
  const targetEpoch = useRef(0);
  const intent = useIntent("append", picked?.orderId ?? null);
  // Once the till has left the order, a refusal of its append names it.
  const binding = useBinding(
    picked?.orderId ?? null,
    target ? `Ajout d'articles à la commande ${target.reference} refusé` : null,
  );

  const dropTarget = () => {
    targetEpoch.current++;
    setTarget(null);
    setBatch(null);
  };

  // The latest order chosen wins; a failed load leaves the till without a target.
  const loadTarget = async (pick: Picked, failure: string) => {
    const { orderId } = pick;
    const mine = ++targetEpoch.current;
    setBatch(null);
    setPicked(pick);
    let order: Order;
    try {
      order = await getOrder(orderId);
    } catch {
      if (mine !== targetEpoch.current) return;
      setTarget(null);
      Alert.alert("Erreur", failure);
      return;
    }
    if (mine === targetEpoch.current) setTarget(order);
  };

  const append = useAction(
    async () => {
      if (!target) return;
      const lines = batch && batch.orderId === target.id ? batch.lines : cart;
      if (lines.length === 0) return;
      const sentTarget = targetEpoch.current;
      const sentCart = cartEpoch.current;
      setBatch({ orderId: target.id, lines });
      let answer: AppendAnswer;
      try {
        answer = await intent.send({ orderId: target.id, lines }, (key) =>
          addItemsToOrder(target.id, lines, key),
        );
      } catch (error) {
        // A lost answer keeps the lines locked for the retry; a refusal gives them back to the cart.
        if (!isTimeout(error) && sentTarget === targetEpoch.current) setBatch(null);
        throw error;
      }
      const answered = answer.order;
      // The till stays on the order, unless it was left meanwhile; what was tapped meanwhile stays.
      if (sentTarget === targetEpoch.current) {
        setBatch(null);
        setTarget(answered);
      }
      if (sentCart === cartEpoch.current) setCart((current) => cartAfterSending(current, lines));
      requestPrint(
        { ...answered, items: kitchenLinesOfAppend(target, answered, answer.appendedItemIds) },
        { printKitchen: true, printReceipt: false },
      );
      Alert.alert("Articles ajoutés", `Ajoutés à la commande ${answered.reference}.`);
    },
    binding,
    {
      failed: (error) =>
        Alert.alert("Erreur", refusalText(error, "Impossible d'ajouter les articles à la commande")),
    },
  );

  /** The cart was emptied: lines left over from a lost answer are given up with it. */
  const forgetBatch = () => {
    if (!append.busy) {
      setBatch(null);
      intent.end();
    }
  };

  const locked = new Set(
    batch && batch.orderId === target?.id ? batch.lines.map((line) => line.lineKey) : [],
  );
  return { picked, target, loadTarget, dropTarget, append, locked, forgetBatch };
}
