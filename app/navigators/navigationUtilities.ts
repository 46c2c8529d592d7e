import {
  createNavigationContainerRef,
  type NavigationState,
  type PartialState,
} from "@react-navigation/native";
import { useEffect, useState } from "react";

/** The navigation container's reference, for navigating from outside a screen. */
export const navigationRef = createNavigationContainerRef<ReactNavigation.RootParamList>();

type AnyState = NavigationState | PartialState<NavigationState>;

/** The focused leaf route's name, descending through the focused route's nested state. */
export function getActiveRouteName(state: AnyState): string {
  const route = state.routes[state.index ?? 0];
  if (!route) return "";
  const nested = route.state as AnyState | undefined;
  if (!nested?.routes?.length) return route.name;
  return getActiveRouteName(nested);
}

/** Whether the navigation container is ready for actions; turns true once it reports it. */
export function useNavigationReady(): boolean {
  const [ready, setReady] = useState(() => navigationRef.isReady());
  useEffect(() => {
    if (navigationRef.isReady()) setReady(true);
    return navigationRef.addListener("ready", () => setReady(true));
  }, []);
  return ready;
}
