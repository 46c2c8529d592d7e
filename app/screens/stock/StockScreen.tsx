import { PlaceholderScreen } from "@/screens/PlaceholderScreen";

export function StockScreen() {
  return <PlaceholderScreen title="Stock" />;
}
