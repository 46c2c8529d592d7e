import { useEffect, useRef } from "react";
import { useAuth } from "@/context/AuthContext";
import { LoginScreen } from "@/screens/LoginScreen";
import { RegisterScreen } from "@/screens/RegisterScreen";
import { setupNotifications } from "@/services/desktopNotifications";
import { colors } from "@/theme/colors";
import { lazyScreen } from "@/utils/lazyScreen";
import { resetRoot } from "./navigationActions";
import { useNavigationReady } from "./navigationUtilities";
import { createRootStackNavigator } from "./rootStack";
import type { AppStackParamList } from "./types";

// What a signed-in user sees arrives as chunks: the first script holds the start-up and sign-in path.
const DemoRoot = lazyScreen(() => import("./DemoRoot").then((m) => m.DemoRoot));
const SuperAdminScreen = lazyScreen(() =>
  import("@/screens/platform/SuperAdminScreen").then((m) => m.SuperAdminScreen),
);

const Stack = createRootStackNavigator<AppStackParamList>();

export type HomeRoute = "SuperAdmin" | "Demo";

/** The root stack: guest screens, the platform console, or the till, by session and role. */
export function AppStack() {
  const { isAuthResolved, isAuthenticated, currentUser } = useAuth();
  const home: HomeRoute = currentUser?.role === "SUPER_ADMIN" ? "SuperAdmin" : "Demo";

  // The first resolved value is recorded as it is; every later change of the signed-in flag resets
  // the root, and is recorded only once the container is ready, so a change made before then is
  // still reset when it becomes ready.
  const containerReady = useNavigationReady();
  const recorded = useRef<boolean | null>(null);
  useEffect(() => {
    if (!isAuthResolved) return;
    if (recorded.current === null) {
      recorded.current = isAuthenticated;
      return;
    }
    if (recorded.current === isAuthenticated || !containerReady) return;
    resetRoot({ index: 0, routes: [{ name: isAuthenticated ? home : "Login" }] });
    recorded.current = isAuthenticated;
  }, [isAuthResolved, isAuthenticated, home, containerReady]);

  // Once signed in (the platform console aside), the desktop notifications are asked for.
  const userId = isAuthenticated && home === "Demo" ? (currentUser?.id ?? "signed-in") : null;
  useEffect(() => {
    if (userId) void setupNotifications();
  }, [userId]);

  if (!isAuthResolved) return null;

  const screenOptions = { headerShown: false, contentStyle: { backgroundColor: colors.background } };

  if (isAuthenticated) {
    return (
      <Stack.Navigator key={`app-stack-authenticated-${home}`} screenOptions={screenOptions}>
        {home === "SuperAdmin" ? (
          <Stack.Screen name="SuperAdmin" component={SuperAdminScreen} />
        ) : (
          <Stack.Screen name="Demo" component={DemoRoot} />
        )}
      </Stack.Navigator>
    );
  }
  return (
    <Stack.Navigator key="app-stack-guest" initialRouteName="Login" screenOptions={screenOptions}>
      <Stack.Screen name="Login" component={LoginScreen} />
      <Stack.Screen name="Register" component={RegisterScreen} />
    </Stack.Navigator>
  );
}
