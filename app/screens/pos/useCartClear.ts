import { useRef } from "react";
import { useBinding } from "@/hooks/useBinding";
import type { Order } from "@/models/sale";
import { STILL_RECORDING_TEXT, useAction, useIntent, useSessionClient } from "@/queries/core";
import { orderOfAnswer } from "@/queries/orders";
import { Alert } from "@/utils/Alert";

/** What "Vider" says of a sale its read-back found recorded, before the cart goes. */
export function saleRecordedText(order: Order | null): string {
  return order ? `Vente ${order.reference} enregistrée.` : "Vente enregistrée.";
}

export const CLEAR_UNCHECKED = {
  title: "Vente non vérifiée",
  message:
    "La connexion est toujours perdue : la caisse ne peut pas vérifier si la vente de ce panier a été enregistrée. Si vous videz le panier, vérifiez-la dans l'onglet Commandes.",
  keep: "Garder le panier",
  clear: "Vider quand même",
};

/**
 * "Vider" of the cart whose sale `cartId` names: a sale whose answer was lost is read back first.
 * Recorded, it is told ("Vente CMD-0042 enregistrée") and the cart goes; still being recorded, it
 * is told and the cart stays; unknown, the cashier chooses. With nothing in doubt the cart goes at once.
 */
export function useCartClear(cartId: string, emptyCart: () => void) {
  const recorded = useRef<Order | null>(null);
  const sale = useIntent(["sale", cartId, "create"], {
    recorded: (answer) => {
      recorded.current = orderOfAnswer(answer);
    },
  });
  const { invalidate } = useSessionClient();
  const binding = useBinding(cartId, null);
  const clear = useAction(
    async () => {
      recorded.current = null;
      return sale.settle();
    },
    binding,
    {
      key: ["sale", cartId, "clear"],
      done: (settled) => {
        if (settled === "running") {
          Alert.alert("Vente en cours d'enregistrement", STILL_RECORDING_TEXT);
          return;
        }
        if (settled === "unknown") {
          const u = CLEAR_UNCHECKED;
          Alert.alert(u.title, u.message, [
            { text: u.keep, style: "cancel" },
            { text: u.clear, style: "destructive", onPress: emptyCart },
          ]);
          return;
        }
        if (settled === "recorded") {
          Alert.alert("Vente enregistrée", saleRecordedText(recorded.current));
          void invalidate(["orders"]);
        }
        emptyCart();
      },
    },
  );
  const press = () => {
    if (sale.lost) void clear.run();
    else emptyCart();
  };
  return { clear: press, busy: clear.busy };
}
