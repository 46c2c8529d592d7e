import type { LinkingOptions, NavigationState } from "@react-navigation/native";
import { useAuth } from "@/context/AuthContext";
import { lazyScreen } from "@/utils/lazyScreen";
import { GuestScreens } from "./GuestScreens";
import type { AppStackParamList } from "./types";

export interface NavigationProps {
  linking?: LinkingOptions<AppStackParamList>;
  initialState?: NavigationState;
  onStateChange?: (state: NavigationState | undefined) => void;
}

// The navigation library and everything signed in arrive as chunks once a session exists.
const SignedInNavigator = lazyScreen(() => import("./SignedInNavigator").then((m) => m.SignedInNavigator));

/**
 * The guest screens while nobody is signed in, else the navigation container; nothing until the
 * start-up session restore has settled. Signing in or out replaces the one by the other, so each
 * session's navigation starts from its home.
 */
export function AppNavigator(props: NavigationProps) {
  const { isAuthResolved, isAuthenticated } = useAuth();
  if (!isAuthResolved) return null;
  if (!isAuthenticated) return <GuestScreens followAddress={props.linking !== undefined} />;
  return <SignedInNavigator {...props} />;
}
