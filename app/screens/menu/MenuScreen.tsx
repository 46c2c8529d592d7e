import { PlaceholderScreen } from "@/screens/PlaceholderScreen";

export function MenuScreen() {
  return <PlaceholderScreen title="Menu" />;
}
