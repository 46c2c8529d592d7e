import { PlaceholderScreen } from "@/screens/PlaceholderScreen";

export function ShiftHistoryScreen() {
  return <PlaceholderScreen title="Périodes de travail" />;
}
