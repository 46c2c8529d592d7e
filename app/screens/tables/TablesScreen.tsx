import { PlaceholderScreen } from "@/screens/PlaceholderScreen";

export function TablesScreen() {
  return <PlaceholderScreen title="Tables" />;
}
