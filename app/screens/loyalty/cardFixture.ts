/** The card the loyalty screen's tests make: just assigned to a customer, with no stamp yet. */
import type { LoyaltyCard } from "@/models/loyalty";
import { type HeldRequest, holdApi } from "@/test/heldApi";

export const newCard: LoyaltyCard = {
  id: "crd_1",
  cardCode: "KR-NEW0001",
  status: "ASSIGNED",
  customer: { id: "cus_1", fullName: "Hanta", phoneNumber: "+261341111111" },
  currentStampCount: 0,
  rewardCount: 0,
  qrCodeValue: "http://127.0.0.1/c/KR-NEW0001",
};

/**
 * The desk's back-end for a test: the card is found and read, every write waits for the test, and
 * `GET /intents/{key}` says what `outcomes` holds of each key (a key not named: `otherwise`).
 */
export function holdDeskApi(outcomes: Map<string, unknown>, otherwise: "running" | "unseen"): HeldRequest[] {
  return holdApi((method, path) => {
    if (method === "get" && path.startsWith("/intents/"))
      return outcomes.get(path.slice("/intents/".length)) ?? { state: otherwise };
    if (method === "get" && path === "/loyalty/cards/search") return newCard;
    if (method === "get" && path === "/loyalty/cards") return { cards: [newCard], total: 1 };
    if (method === "get") return { ...newCard, purchases: [], rewards: [] };
    return undefined;
  });
}
