export { colors } from "./colors";
export { type ThemeContextValue, ThemeProvider, useAppTheme } from "./context";
export { type Spacing, type SpacingKey, spacing } from "./spacing";
export { $styles } from "./styles";
export { lightTheme, themed } from "./theme";
export { timing } from "./timing";
export type * from "./types";
export {
  type CustomFontName,
  customFontsToLoad,
  type FontToLoad,
  type FontWeightName,
  typography,
} from "./typography";
