import { PlaceholderScreen } from "@/screens/PlaceholderScreen";

export function NotificationScreen() {
  return <PlaceholderScreen title="Notifications" />;
}
