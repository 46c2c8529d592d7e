/** The looks shared by the printer screen's views. */
import type { TextStyle, ViewStyle } from "react-native";
import { colors } from "@/theme/colors";

export const RED = colors.tint;

export const $page: ViewStyle = { flex: 1, backgroundColor: colors.palette.gray100 };
export const $header: ViewStyle = {
  flexDirection: "row",
  alignItems: "center",
  backgroundColor: colors.card,
  borderBottomWidth: 1,
  borderBottomColor: colors.line,
  paddingHorizontal: 16,
  paddingVertical: 14,
};
export const $side: ViewStyle = { width: 110 };
export const $sideText: TextStyle = { fontSize: 14, color: colors.muted };
export const $headerTitle: TextStyle = {
  flex: 1,
  textAlign: "center",
  fontSize: 16,
  fontWeight: "700",
  color: colors.heading,
};
export const $content: ViewStyle = {
  padding: 16,
  gap: 12,
  paddingBottom: 40,
  width: "100%",
  maxWidth: 760,
  alignSelf: "center",
};
export const $wideContent: ViewStyle = {
  flexDirection: "row",
  alignItems: "flex-start",
  maxWidth: 1200,
  gap: 20,
};
export const $column: ViewStyle = { flex: 1, gap: 12 };
export const $stack: ViewStyle = { gap: 12 };
export const $section: TextStyle = {
  fontSize: 13,
  fontWeight: "700",
  color: colors.muted,
  textTransform: "uppercase",
  marginTop: 8,
};
export const $card: ViewStyle = {
  backgroundColor: colors.card,
  borderWidth: 1,
  borderColor: colors.line,
  borderRadius: 14,
  padding: 16,
  gap: 6,
};
export const $defaultCard: ViewStyle = { borderColor: RED };
export const $typeCard: ViewStyle = { flexDirection: "row", alignItems: "center", gap: 14 };
export const $typeIcon: TextStyle = { fontSize: 26 };
export const $grow: ViewStyle = { flex: 1 };
export const $chevron: TextStyle = { fontSize: 22, color: colors.faint };
export const $cardName: TextStyle = { fontSize: 15, fontWeight: "700", color: colors.heading };
export const $detail: TextStyle = { fontSize: 13, color: colors.muted };
export const $field: ViewStyle = { gap: 6, marginBottom: 8 };
export const $label: TextStyle = {
  fontSize: 12,
  fontWeight: "600",
  color: colors.muted,
  textTransform: "uppercase",
};
export const $input: TextStyle = {
  backgroundColor: colors.card,
  borderWidth: 1,
  borderColor: colors.line,
  borderRadius: 10,
  paddingHorizontal: 12,
  paddingVertical: 10,
  fontSize: 14,
  color: colors.heading,
};
export const $switchRow: ViewStyle = { minHeight: 44, flexDirection: "row", alignItems: "center", gap: 12 };
export const $switchLabel: TextStyle = { fontSize: 14, fontWeight: "600", color: colors.heading };
export const $logoRow: ViewStyle = { flexDirection: "row", alignItems: "center", gap: 16 };
export const $logo = { width: 160, height: 100 };
export const $logoButtons: ViewStyle = { gap: 8 };
export const $smallButton: ViewStyle = {
  borderWidth: 1,
  borderColor: colors.line,
  borderRadius: 10,
  paddingHorizontal: 14,
  paddingVertical: 8,
  alignItems: "center",
  justifyContent: "center",
};
export const $smallText: TextStyle = { fontSize: 14, color: colors.heading, fontWeight: "600" };
export const $logoRemove: ViewStyle = { borderColor: colors.palette.red500 };
export const $dangerText: TextStyle = { fontSize: 14, color: colors.palette.red500, fontWeight: "600" };
export const $importButton: ViewStyle = {
  borderWidth: 1,
  borderStyle: "dashed",
  borderColor: colors.palette.gray300,
  borderRadius: 10,
  paddingVertical: 18,
  alignItems: "center",
};
export const $importText: TextStyle = { fontSize: 14, color: colors.muted, fontWeight: "600" };
export const $empty: ViewStyle = { alignItems: "center", paddingVertical: 28, gap: 8 };
export const $emptyIcon: TextStyle = { fontSize: 36 };
export const $emptyText: TextStyle = { fontSize: 13, color: colors.muted, textAlign: "center" };
export const $primaryButton: ViewStyle = {
  marginTop: 8,
  backgroundColor: RED,
  borderRadius: 10,
  paddingHorizontal: 18,
  paddingVertical: 12,
};
export const $primaryText: TextStyle = { color: colors.onTint, fontWeight: "700", fontSize: 14 };
export const $badges: ViewStyle = { flexDirection: "row", gap: 8 };
export const $badge: TextStyle = {
  fontSize: 12,
  color: colors.body,
  backgroundColor: colors.palette.gray100,
  borderRadius: 8,
  paddingHorizontal: 8,
  paddingVertical: 3,
  overflow: "hidden",
};
export const $defaultBadge: TextStyle = {
  color: RED,
  backgroundColor: colors.palette.rose50,
  fontWeight: "700",
};
export const $actions: ViewStyle = { flexDirection: "row", gap: 8, marginTop: 8, flexWrap: "wrap" };
export const $actionButton: ViewStyle = {
  borderWidth: 1,
  borderColor: colors.line,
  borderRadius: 10,
  paddingHorizontal: 14,
  paddingVertical: 8,
  minWidth: 96,
  alignItems: "center",
  // A label with an emoji makes its button taller in some engines; the others of the row stretch
  // to it and keep their label in the middle.
  justifyContent: "center",
};
export const $removeButton: ViewStyle = { borderColor: colors.palette.red200 };
export const $actionText: TextStyle = { fontSize: 14, color: colors.heading, fontWeight: "600" };
export const $disabled = { opacity: 0.5 };
export const $widths: ViewStyle = { flexDirection: "row", gap: 10 };
export const $widthButton: ViewStyle = {
  borderWidth: 1,
  borderColor: colors.line,
  borderRadius: 10,
  paddingHorizontal: 18,
  paddingVertical: 10,
};
export const $widthChosen: ViewStyle = { borderColor: RED, backgroundColor: colors.palette.rose50 };
export const $widthText: TextStyle = { fontSize: 14, color: colors.body };
export const $widthTextChosen: TextStyle = { color: RED, fontWeight: "700" };
