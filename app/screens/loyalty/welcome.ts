/** Sending a card's welcome message by text message or by the share sheet of the machine. */
import type { LoyaltyCard } from "@/models/loyalty";
import { brandName } from "@/utils/brand";
import { openOutsideAddress } from "@/utils/openOutside";
import { smsAddress, welcomeMessage } from "./loyaltyRules";

/** True when the application was opened (a share the user cancels counts as opened). */
export async function sendWelcome(
  channel: "sms" | "share",
  card: LoyaltyCard,
  name: string,
  phone: string,
  k: number,
): Promise<boolean> {
  const message = welcomeMessage({
    name,
    brand: brandName(),
    qrCodeValue: card.qrCodeValue,
    cardCode: card.cardCode,
    k,
  });
  if (channel === "sms") return openOutsideAddress(smsAddress(phone, message));
  const nav = typeof navigator === "undefined" ? undefined : navigator;
  if (!nav?.share) return false;
  try {
    await nav.share({ text: message, url: card.qrCodeValue });
    return true;
  } catch (error) {
    return error instanceof Error && error.name === "AbortError";
  }
}
