import { PlaceholderScreen } from "@/screens/PlaceholderScreen";

export function DashboardScreen() {
  return <PlaceholderScreen title="Dashboard" />;
}
