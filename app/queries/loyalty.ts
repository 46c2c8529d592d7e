/**
 * The loyalty desk: the card list of a search, a card's detail, and the writes on cards (a new
 * card and its welcome, a purchase, a gift, a message sent again, a contact corrected).
 */
import type { WriteKey } from "@/queries/core";
import { serverQuery } from "@/queries/core";
import { getCardDetail, listCards } from "@/services/api/loyaltyService";

export {
  addPurchase,
  createAndSendCard,
  searchCard,
  sendWhatsappToCard,
  updateCustomer,
  validateReward,
} from "@/services/api/loyaltyService";
export { useSentWords } from "./sentWords";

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
