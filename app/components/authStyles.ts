import type { TextStyle, ViewStyle } from "react-native";
import { colors } from "@/theme/colors";

/** Layout shared by the sign-in and registration screens. */
export const $authContent: ViewStyle = { flexGrow: 1, justifyContent: "center", padding: 24, gap: 24 };
export const $header: ViewStyle = { gap: 12 };
export const $form: ViewStyle = { gap: 16 };
export const $heading: TextStyle = { color: colors.text };
export const $dim: TextStyle = { color: colors.textDim };
export const $card: ViewStyle = {
  borderWidth: 1,
  borderColor: colors.border,
  borderRadius: 18,
  padding: 16,
  gap: 12,
};
