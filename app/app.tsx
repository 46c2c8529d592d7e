import type { LinkingOptions } from "@react-navigation/native";
import { useEffect, useState } from "react";
import { StatusBar } from "react-native";
import { initialWindowMetrics, SafeAreaProvider } from "react-native-safe-area-context";
import { AlertHost } from "@/components/AlertHost";
import { UpdateGate } from "@/components/UpdateGate";
import { AuthProvider, TokenSync } from "@/context/AuthContext";
import { PymProvider } from "@/context/PymContext";
import { initI18n } from "@/i18n/i18n";
import { LanguageProvider } from "@/i18n/LanguageProvider";
import { AppNavigator } from "@/navigators/AppNavigator";
import type { AppStackParamList } from "@/navigators/types";
import { ThemeProvider } from "@/theme/context";
import { KeyboardProvider } from "@/utils/keyboard";
import { loadFonts } from "@/utils/loadFonts";
import { load, save } from "@/utils/storage";
import { NAVIGATION_PERSISTENCE_KEY } from "@/utils/storage/keys";
import { useNavigationPersistence } from "@/utils/useNavigationPersistence";

/** Where the navigation state is kept between runs. */
const navigationStorage = { load, save };

function pageBaseAddress(): string {
  return typeof window === "undefined" ? "/" : new URL("/", window.location.href).href;
}

export const linking: LinkingOptions<AppStackParamList> = {
  prefixes: [pageBaseAddress()],
  config: {
    screens: {
      Login: { path: "" },
      Register: { path: "register" },
      Demo: { screens: { MenuTab: "menu" } },
    },
  },
};

/**
 * Starts the fonts and the translations once. Only the translations are waited for: the fonts
 * (preloaded by the entry document) swap in when they arrive and never hold the first paint back.
 * A failure of either still lets the till draw.
 */
function useStartupTasks(): { isI18nReady: boolean } {
  const [isI18nReady, setI18nReady] = useState(false);
  useEffect(() => {
    let active = true;
    void loadFonts();
    initI18n().then(
      () => active && setI18nReady(true),
      (error: unknown) => {
        // Without translations the texts show their keys; the till must still start.
        console.error("Translations failed to start", error);
        if (active) setI18nReady(true);
      },
    );
    return () => {
      active = false;
    };
  }, []);
  return { isI18nReady };
}

/** The root of the interface: waits for the navigation state and the translations, then mounts the providers once. */
export function App() {
  const {
    initialNavigationState,
    onNavigationStateChange,
    isRestored: isNavigationStateRestored,
  } = useNavigationPersistence(navigationStorage, NAVIGATION_PERSISTENCE_KEY);
  const { isI18nReady } = useStartupTasks();

  if (!isNavigationStateRestored || !isI18nReady) return null;

  return (
    <SafeAreaProvider initialMetrics={initialWindowMetrics}>
      <StatusBar barStyle="dark-content" />
      <KeyboardProvider>
        <AuthProvider>
          <TokenSync />
          <PymProvider>
            <ThemeProvider>
              <LanguageProvider>
                <AlertHost />
                <UpdateGate />
                <AppNavigator
                  linking={linking}
                  initialState={initialNavigationState}
                  onStateChange={onNavigationStateChange}
                />
              </LanguageProvider>
            </ThemeProvider>
          </PymProvider>
        </AuthProvider>
      </KeyboardProvider>
    </SafeAreaProvider>
  );
}

export default App;
