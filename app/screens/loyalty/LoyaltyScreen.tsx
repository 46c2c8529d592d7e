import { PlaceholderScreen } from "@/screens/PlaceholderScreen";

export function LoyaltyScreen() {
  return <PlaceholderScreen title="Fidélité" />;
}
