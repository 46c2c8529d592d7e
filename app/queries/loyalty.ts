/**
 * The loyalty desk: the card list of a search, a card's detail, and the writes on cards (a new
 * card and its welcome, a purchase, a gift, a message sent again, a contact corrected).
 */
import { hashKey, type QueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import type { WriteKey } from "@/queries/core";
import { serverQuery, useSessionClient } from "@/queries/core";
import { getCardDetail, listCards } from "@/services/api/loyaltyService";

export {
  addPurchase,
  createAndSendCard,
  searchCard,
  sendWhatsappToCard,
  updateCustomer,
  validateReward,
} from "@/services/api/loyaltyService";

/** Everything of the loyalty desk: a write on a card refreshes all of it. */
export const LOYALTY: readonly ["loyalty"] = ["loyalty"];

/** The first 20 cards of a search ("" for all); the answer names its search. */
export const cardsQuery = (query: string) =>
  serverQuery(["loyalty", "cards", query], () =>
    listCards(query || undefined, 1, 20).then((page) => ({ ...page, query })),
  );

/** A card with its history. */
export const cardDetailQuery = (cardId: string) =>
  serverQuery(["loyalty", "card", cardId], () => getCardDetail(cardId));

/** The keys of the desk's writes, by target and kind. */
export const loyaltyWrites = {
  newCard: (): WriteKey => ["card", "new", "create"],
  purchase: (cardId: string): WriteKey => ["card", cardId, "purchase"],
  gift: (cardId: string): WriteKey => ["card", cardId, "gift"],
  message: (cardId: string): WriteKey => ["card", cardId, "message"],
  contact: (customerId: string): WriteKey => ["customer", customerId, "contact"],
  search: (): WriteKey => ["loyalty", "search"],
};

const words = new WeakMap<QueryClient, Map<string, string>>();

/**
 * What the open attempt of a write sent, in the user's words ("L'achat de 5 000 Ar"), kept with the
 * session's store beside its intent: a tab drawn afresh or a screen left and come back to still
 * names what a lost attempt recorded once it is read back.
 */
export function useSentWords(key: WriteKey): { keep: (text: string) => void; read: () => string | null } {
  const { queryClient } = useSessionClient();
  let kept = words.get(queryClient);
  if (!kept) {
    kept = new Map();
    words.set(queryClient, kept);
  }
  const map = kept;
  const hash = hashKey(key);
  const keep = useCallback((text: string) => void map.set(hash, text), [map, hash]);
  const read = useCallback(() => map.get(hash) ?? null, [map, hash]);
  return { keep, read };
}
