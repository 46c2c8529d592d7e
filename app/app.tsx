import type { LinkingOptions } from "@react-navigation/native";
import { useEffect, useState } from "react";
import { StatusBar } from "react-native";
import { initialWindowMetrics, SafeAreaProvider } from "react-native-safe-area-context";
import { AlertHost } from "@/components/AlertHost";
import { TicketTextSheet } from "@/components/TicketTextSheet";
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
import * as storage from "@/utils/storage";
import { NAVIGATION_PERSISTENCE_KEY } from "@/utils/storage/keys";
import { useNavigationPersistence } from "@/utils/useNavigationPersistence";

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

/** Starts the fonts and the translations once; a failure of either still lets the till draw. */
function useStartupTasks(): { areFontsSettled: boolean; isI18nReady: boolean } {
  const [areFontsSettled, setFontsSettled] = useState(false);
  const [isI18nReady, setI18nReady] = useState(false);
  useEffect(() => {
    let active = true;
    void loadFonts().then(() => active && setFontsSettled(true));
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
  return { areFontsSettled, isI18nReady };
}

/** The root of the interface: waits for its three start-up tasks, then mounts the providers once. */
export function App() {
  const {
    initialNavigationState,
    onNavigationStateChange,
    isRestored: isNavigationStateRestored,
  } = useNavigationPersistence(storage, NAVIGATION_PERSISTENCE_KEY);
  const { areFontsSettled, isI18nReady } = useStartupTasks();

  if (!isNavigationStateRestored || !areFontsSettled || !isI18nReady) return null;

  return (
    <SafeAreaProvider initialMetrics={initialWindowMetrics}>
      <StatusBar barStyle="dark-content" />
      <KeyboardProvider>
        <AuthProvider>
          <TokenSync />
          <PymProvider>
            <ThemeProvider>
              <LanguageProvider>
                <TicketTextSheet />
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
