/** The card the loyalty screen's tests make: just assigned to a customer, with no stamp yet. */
import type { LoyaltyCard } from "@/models/loyalty";

export const newCard: LoyaltyCard = {
  id: "crd_1",
  cardCode: "KR-NEW0001",
  status: "ASSIGNED",
  customer: { id: "cus_1", fullName: "Hanta", phoneNumber: "+261341111111" },
  currentStampCount: 0,
  rewardCount: 0,
  qrCodeValue: "http://127.0.0.1/c/KR-NEW0001",
};
