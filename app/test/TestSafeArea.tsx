import type { ReactNode } from "react";
import { SafeAreaProvider } from "react-native-safe-area-context";

/** A 1280 × 800 window without insets, for tests that draw the navigation. */
export function TestSafeArea({ children }: { children: ReactNode }) {
  return (
    <SafeAreaProvider
      initialMetrics={{
        frame: { x: 0, y: 0, width: 1280, height: 800 },
        insets: { top: 0, left: 0, right: 0, bottom: 0 },
      }}
    >
      {children}
    </SafeAreaProvider>
  );
}
