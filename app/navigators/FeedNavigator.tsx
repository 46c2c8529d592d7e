import { createNativeStackNavigator } from "@react-navigation/native-stack";
import { lazyScreen } from "@/utils/lazyScreen";
import type { FeedStackParamList } from "./types";

const Stack = createNativeStackNavigator<FeedStackParamList>();

const MenuScreen = lazyScreen(() => import("@/screens/menu/MenuScreen").then((m) => m.MenuScreen));

/** The "Menu" tab: a stack without header holding the menu editor. */
export function FeedNavigator() {
  return (
    <Stack.Navigator screenOptions={{ headerShown: false }}>
      <Stack.Screen name="Menu" component={MenuScreen} />
    </Stack.Navigator>
  );
}
