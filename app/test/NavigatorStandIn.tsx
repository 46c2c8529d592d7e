import { Text } from "@/components/Text";

/** Stands in for the navigation in start-up tests: one translated text. */
export function AppNavigator() {
  return <Text tx="common:appName" />;
}
