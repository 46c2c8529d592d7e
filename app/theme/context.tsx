import { createContext, type PropsWithChildren, useContext, useEffect, useMemo } from "react";
import { lightTheme, themed as themedWith } from "./theme";
import type { Theme, ThemeContexts, ThemedStyleInput } from "./types";

export interface ThemeContextValue {
  theme: Theme;
  themeContext: ThemeContexts;
  themed: <T>(style: ThemedStyleInput<T>) => T;
}

const ThemeContext = createContext<ThemeContextValue | null>(null);

/** Sets the page background once and hands the theme to everything below it. */
export function ThemeProvider({ children }: PropsWithChildren) {
  const value = useMemo<ThemeContextValue>(
    () => ({
      theme: lightTheme,
      themeContext: "light",
      themed: <T,>(style: ThemedStyleInput<T>) => themedWith(style, lightTheme),
    }),
    [],
  );

  useEffect(() => {
    if (typeof document !== "undefined") document.body.style.backgroundColor = lightTheme.colors.background;
  }, []);

  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useAppTheme(): ThemeContextValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error("useAppTheme must be used within an ThemeProvider");
  return value;
}
