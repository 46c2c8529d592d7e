import type { LinkingOptions } from "@react-navigation/native";
import { useEffect, useState } from "react";
import { StatusBar, StyleSheet, View } from "react-native";
import { initialWindowMetrics, type Metrics, SafeAreaProvider } from "react-native-safe-area-context";
import { AlertHost } from "@/components/AlertHost";
import { UpdateGate } from "@/components/UpdateGate";
import { AuthProvider, TokenSync } from "@/context/AuthContext";
import { PymProvider } from "@/context/PymStatus";
import { i18n, initI18n } from "@/i18n/i18n";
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

let started: Promise<unknown> | null = null;

/**
 * Starts the fonts and the translations, once however often it is called. The entry calls it
 * before the first render: the translations are bundled, so they are ready as soon as they are
 * started and the first render already draws the screen. The fonts (preloaded by the entry
 * document) swap in when they arrive and never hold the first paint back.
 */
export function startStartupTasks(): Promise<unknown> {
  if (!started) {
    void loadFonts();
    started = initI18n();
  }
  return started;
}

/** Whether the translations can be used; a failure of the fonts or of the translations still lets the till draw. */
function useStartupTasks(): { isI18nReady: boolean } {
  const [isI18nReady, setI18nReady] = useState(() => i18n.isInitialized);
  useEffect(() => {
    let active = true;
    startStartupTasks().then(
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

/**
 * The window's metrics for the first render. A page knows none before it is laid out, and without
 * them the safe-area provider draws nothing until it has measured, one render later. A till's
 * window has no insets: the provider starts from none and the window's size, then corrects them
 * from its own measure.
 */
function startMetrics(): Metrics {
  if (initialWindowMetrics) return initialWindowMetrics;
  const hasWindow = typeof window !== "undefined";
  return {
    frame: {
      x: 0,
      y: 0,
      width: hasWindow ? window.innerWidth : 0,
      height: hasWindow ? window.innerHeight : 0,
    },
    insets: { top: 0, right: 0, bottom: 0, left: 0 },
  };
}

/** The root of the interface: mounts the providers once the navigation state and the translations are there (at the first render when the entry has started them). */
export function App() {
  const {
    initialNavigationState,
    onNavigationStateChange,
    isRestored: isNavigationStateRestored,
  } = useNavigationPersistence(navigationStorage, NAVIGATION_PERSISTENCE_KEY);
  const { isI18nReady } = useStartupTasks();
  const [metrics] = useState(startMetrics);

  if (!isNavigationStateRestored || !isI18nReady) return null;

  return (
    <SafeAreaProvider initialMetrics={metrics}>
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

const rootStyles = StyleSheet.create({ root: { flex: 1, pointerEvents: "box-none" } });

/**
 * What the entry mounts: the root in two filling views that let presses through, the way the
 * toolkit's application registry mounts one, without the registry itself. The inner one is the
 * page's main landmark, the same for every screen; sheets and alerts are drawn beside it as dialogs.
 */
export function AppRoot() {
  return (
    <View style={rootStyles.root}>
      <View style={rootStyles.root} role="main">
        <App />
      </View>
    </View>
  );
}
