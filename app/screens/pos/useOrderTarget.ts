import { type RefObject, useEffect, useRef, useState } from "react";
import { useBinding } from "@/hooks/useBinding";
import { type CartLine, cartAfterSending } from "@/models/cart";
import { kitchenLinesOfAppend, type Order } from "@/models/sale";
import {
  isLostAnswer,
  refusalText,
  useAction,
  useIntent,
  useServerLoad,
  useSessionClient,
} from "@/queries/core";
import { orderQuery, orderWrites } from "@/queries/orders";
import { Alert } from "@/utils/Alert";
import { requestPrint } from "./requestPrint";

/** The order the till adds to: its id at once, with what the picker's row told of it. */
export interface Picked {
  orderId: string;
  reference?: string;
  customerName?: string;
  /** What a failed load of it says. */
  failure: string;
}

/** The lines of an append under way, or of one whose answer was lost, and the order they go to. */
interface Batch {
  orderId: string;
  lines: CartLine[];
}

/**
 * Adding the cart to an open order: the order targeted and the append. The order picked is the
 * till's target from the press (the banner names it, the cart goes to it); the order itself is read
 * into its own key, so an answer for an order left since changes nothing shown. The lines being
 * sent are locked (their "−" is refused) until the append is answered; when its answer is lost they
 * stay locked, and the next press reads back what the first one recorded before sending anything.
 * What is tapped meanwhile stays in the cart for the next press.
 */
export function useOrderTarget(
  cart: CartLine[],
  setCart: (next: (current: CartLine[]) => CartLine[]) => void,
  cartEpoch: RefObject<number>,
) {
  const { queryClient } = useSessionClient();
  const [picked, setPicked] = useState<Picked | null>(null);
  const orderId = picked?.orderId ?? "";
  const loaded = useServerLoad<Order | null>(orderQuery(orderId), { initial: null, enabled: !!picked });
  const target = picked && loaded.data?.id === picked.orderId ? loaded.data : null;
  const [batch, setBatch] = useState<Batch | null>(null);

  // A failed load of the order picked is told once, and the till leaves it.
  const failedPick = picked && loaded.error !== null && !target ? picked : null;
  useEffect(() => {
    if (!failedPick) return;
    setPicked((shown) => (shown === failedPick ? null : shown));
    Alert.alert("Erreur", failedPick.failure);
  }, [failedPick]);

  const appendKey = ["order", orderId, "append"] as const;
  const intent = useIntent(appendKey, {
    recorded: () => {
      const lines = batchRef.current?.lines ?? [];
      setBatch(null);
      setCart((current) => cartAfterSending(current, lines));
      loaded.reload();
      Alert.alert(
        "Articles ajoutés",
        `Les articles sont enregistrés sur la commande ${target?.reference ?? ""}.`,
      );
    },
  });
  const batchRef = useRef(batch);
  batchRef.current = batch;
  // Once the till has left the order, a refusal of its append names it.
  const binding = useBinding(
    picked?.orderId ?? null,
    target ? `Ajout d'articles à la commande ${target.reference} refusé` : null,
  );
  // Each change of the target (a row, a routed order, "Quitter") takes a new number: an answer
  // sent before it leaves the batch alone.
  const targetEpoch = useRef(0);

  const dropTarget = () => {
    targetEpoch.current++;
    setPicked(null);
    setBatch(null);
  };

  /** The order chosen (a row of the picker, an order routed from another screen) is the target. */
  const loadTarget = (pick: Picked) => {
    targetEpoch.current++;
    setBatch(null);
    setPicked(pick);
  };

  const append = useAction(
    async () => {
      if (!target) return;
      const lines = batch && batch.orderId === target.id ? batch.lines : cart;
      if (lines.length === 0) return;
      const sentTarget = targetEpoch.current;
      const sentCart = cartEpoch.current;
      setBatch({ orderId: target.id, lines });
      let answer: Awaited<ReturnType<typeof orderWrites.append>> | undefined;
      try {
        answer = await intent.send({ orderId: target.id, lines }, (key) =>
          orderWrites.append(target.id, lines, key),
        );
      } catch (error) {
        // A lost answer keeps the lines locked for the read-back; a refusal gives them back to the cart.
        if (!isLostAnswer(error) && sentTarget === targetEpoch.current) setBatch(null);
        throw error;
      }
      // Recorded by an earlier attempt: `recorded` told it.
      if (!answer) return;
      const answered = answer.order;
      // The till stays on the order, unless it was left meanwhile; what was tapped meanwhile stays.
      if (sentTarget === targetEpoch.current) setBatch(null);
      queryClient.setQueryData(orderQuery(answered.id).key, answered);
      if (sentCart === cartEpoch.current) setCart((current) => cartAfterSending(current, lines));
      requestPrint(
        { ...answered, items: kitchenLinesOfAppend(target, answered, answer.appendedItemIds) },
        { printKitchen: true, printReceipt: false },
      );
      Alert.alert("Articles ajoutés", `Ajoutés à la commande ${answered.reference}.`);
    },
    binding,
    {
      key: appendKey,
      failed: (error) =>
        Alert.alert("Erreur", refusalText(error, "Impossible d'ajouter les articles à la commande")),
    },
  );

  /** The cart was emptied: lines left over from a lost answer are given up with it. */
  const forgetBatch = () => {
    if (append.busy) return;
    setBatch(null);
    // An append whose answer was lost stays to be read back at the next press: what it recorded is
    // told then, and the new cart is sent only if it recorded nothing.
    if (!intent.lost) intent.end();
  };

  const locked = new Set(
    batch && batch.orderId === target?.id ? batch.lines.map((line) => line.lineKey) : [],
  );
  return { picked, target, loadTarget, dropTarget, append, locked, forgetBatch };
}
