import { useEffect, useMemo, useState } from "react";
import { StyleSheet, View } from "react-native";
import { LoginScreen } from "@/screens/LoginScreen";
import { colors } from "@/theme/colors";
import { lazyScreen } from "@/utils/lazyScreen";
import { type GuestNavigation, type GuestRoute, guestRouteOfPath, REGISTER_PATH } from "./guestNavigation";

// The registration of the first admin is seldom opened: its code arrives when it is.
const RegisterScreen = lazyScreen(() => import("@/screens/RegisterScreen").then((m) => m.RegisterScreen));

function currentRoute(followAddress: boolean): GuestRoute {
  return followAddress && typeof window !== "undefined"
    ? guestRouteOfPath(window.location.pathname)
    : "Login";
}

function showAddress(followAddress: boolean, path: string, push: boolean): void {
  if (!followAddress || typeof window === "undefined" || window.location.pathname === path) return;
  if (push) window.history.pushState(null, "", path);
  else window.history.replaceState(null, "", path);
}

/**
 * The sign-in and the registration of the first admin, drawn without the navigation library so
 * that the start-up path stays small. With `followAddress` (the page's navigation has addresses)
 * the registration has its own address, and the browser's back and forward move between the two.
 * The signed-in navigation arrives as a chunk.
 */
export function GuestScreens({ followAddress = false }: { followAddress?: boolean }) {
  const [route, setRoute] = useState<GuestRoute>(() => currentRoute(followAddress));

  useEffect(() => {
    if (!followAddress) return;
    // An address of the signed-in part (left by a sign-out) shows as the sign-in's own.
    if (currentRoute(true) === "Login") showAddress(true, "/", false);
    const follow = () => setRoute(currentRoute(true));
    window.addEventListener("popstate", follow);
    return () => window.removeEventListener("popstate", follow);
  }, [followAddress]);

  const navigation = useMemo<GuestNavigation>(
    () => ({
      navigate: () => {
        showAddress(followAddress, REGISTER_PATH, true);
        setRoute("Register");
      },
      popTo: () => {
        showAddress(followAddress, "/", false);
        setRoute("Login");
      },
    }),
    [followAddress],
  );

  return (
    <View style={styles.page}>
      {route === "Register" ? (
        <RegisterScreen navigation={navigation} />
      ) : (
        <LoginScreen navigation={navigation} />
      )}
    </View>
  );
}

const styles = StyleSheet.create({ page: { flex: 1, backgroundColor: colors.background } });
