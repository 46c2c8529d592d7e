import { createNavigationContainerRef } from "@react-navigation/native";
import { useEffect, useState } from "react";

// Kept in a module of its own: the start-up's navigation restore needs it, and not the reference.
export { getActiveRouteName } from "./activeRoute";

/** The navigation container's reference, for navigating from outside a screen. */
export const navigationRef = createNavigationContainerRef<ReactNavigation.RootParamList>();

/** Whether the navigation container is ready for actions; turns true once it reports it. */
export function useNavigationReady(): boolean {
  const [ready, setReady] = useState(() => navigationRef.isReady());
  useEffect(() => {
    if (navigationRef.isReady()) setReady(true);
    return navigationRef.addListener("ready", () => setReady(true));
  }, []);
  return ready;
}
