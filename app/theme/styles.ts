import type { ViewStyle } from "react-native";

/** Style fragments shared by many screens. */
export const $styles = {
  row: { flexDirection: "row" } as ViewStyle,
  flex1: { flex: 1 } as ViewStyle,
};
