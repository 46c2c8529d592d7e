import type { NavigationState } from "@react-navigation/native";
import { useCallback, useEffect, useRef, useState } from "react";
import Config from "@/config";
import { getActiveRouteName } from "@/navigators/activeRoute";
import { useIsMounted } from "./useIsMounted";

type PersistenceStorage = {
  load: (key: string) => unknown;
  save: (key: string, value: unknown) => boolean;
};

/** Only these settings of `persistNavigation` restore a saved navigation state. */
function restoresSavedState(setting: string): boolean {
  return setting === "always" || setting === "prod";
}

/** True when the page was opened at a route's own address rather than at its base address. */
function openedThroughDeepLink(): boolean {
  if (typeof window === "undefined") return false;
  const { pathname, search, hash } = window.location;
  return (pathname !== "/" && pathname !== "") || search !== "" || hash !== "";
}

/**
 * Saves every navigation state under `persistenceKey` and, where the configuration asks for
 * it, restores the saved one at start (never when the page was opened through a deep link).
 */
export function useNavigationPersistence(
  storage: PersistenceStorage,
  persistenceKey: string,
  persistNavigation: string = Config.persistNavigation,
) {
  const [initialNavigationState, setInitialNavigationState] = useState<NavigationState | undefined>();
  const isMounted = useIsMounted();
  const initNavState = !restoresSavedState(persistNavigation);
  const [isRestored, setIsRestored] = useState(initNavState);
  const routeNameRef = useRef<string | undefined>(undefined);

  const onNavigationStateChange = useCallback(
    (state: NavigationState | undefined) => {
      if (state === undefined) return;
      routeNameRef.current = getActiveRouteName(state);
      storage.save(persistenceKey, state);
    },
    [storage, persistenceKey],
  );

  const restoreState = useCallback(async () => {
    try {
      if (!openedThroughDeepLink()) {
        const state = storage.load(persistenceKey);
        if (state && typeof state === "object") setInitialNavigationState(state as NavigationState);
      }
    } finally {
      if (isMounted()) setIsRestored(true);
    }
  }, [storage, persistenceKey, isMounted]);

  // Runs once, after the first render.
  // biome-ignore lint/correctness/useExhaustiveDependencies: restore only once
  useEffect(() => {
    if (!isRestored) void restoreState();
  }, []);

  return { onNavigationStateChange, restoreState, isRestored, initialNavigationState };
}
