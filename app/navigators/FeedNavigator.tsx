import { createNativeStackNavigator } from "@react-navigation/native-stack";
import { PlaceholderScreen } from "@/screens/PlaceholderScreen";
import type { FeedStackParamList } from "./types";

const Stack = createNativeStackNavigator<FeedStackParamList>();

function MenuScreen() {
  return <PlaceholderScreen title="Menu" />;
}

/** The "Menu" tab: a stack without header holding the menu editor. */
export function FeedNavigator() {
  return (
    <Stack.Navigator screenOptions={{ headerShown: false }}>
      <Stack.Screen name="Menu" component={MenuScreen} />
    </Stack.Navigator>
  );
}
