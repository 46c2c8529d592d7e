import type { ViewStyle } from "react-native";
import { colors } from "@/theme/colors";

/** The white bar at the top of the till and of its closing screen. */
export const $tillHeader: ViewStyle = {
  flexDirection: "row",
  alignItems: "center",
  paddingHorizontal: 20,
  paddingVertical: 14,
  backgroundColor: colors.card,
  borderBottomWidth: 1,
  borderBottomColor: colors.line,
};
