import type { StyleProp } from "react-native";
import type { Colors } from "./colors";
import type { Spacing } from "./spacing";
import type { Timing } from "./timing";
import type { Typography } from "./typography";

export type ThemeContexts = "light";

/** What every themed style function is given. */
export interface Theme {
  colors: Colors;
  spacing: Spacing;
  typography: Typography;
  timing: Timing;
  isDark: boolean;
}

/** A style function of the theme. */
export type ThemedStyle<T> = (theme: Theme) => T;

/** One style, one style function, or lists of them nested up to three levels. */
export type ThemedStyleArray<T> = (
  | ThemedStyle<T>
  | StyleProp<T>
  | (StyleProp<T> | ThemedStyle<T> | (StyleProp<T> | ThemedStyle<T>)[])[]
)[];

export type ThemedStyleInput<T> = ThemedStyle<T> | StyleProp<T> | ThemedStyleArray<T>;
