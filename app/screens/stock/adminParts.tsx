/** What the ingredient and supplier administration share: its rows, drafts and outlined button. */
import { Pressable, StyleSheet, Text } from "react-native";
import { STOCK_COLORS } from "./stockParts";

export function LinkButtonOutlined({
  label,
  onPress,
  testID,
}: {
  label: string;
  onPress: () => void;
  testID?: string;
}) {
  return (
    <Pressable accessibilityRole="button" onPress={onPress} style={adminStyles.outlined} testID={testID}>
      <Text style={adminStyles.outlinedText}>{label}</Text>
    </Pressable>
  );
}

export const adminStyles = StyleSheet.create({
  row: {
    backgroundColor: STOCK_COLORS.card,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: STOCK_COLORS.border,
    padding: 12,
    marginBottom: 8,
    gap: 8,
  },
  rowHead: { flexDirection: "row", alignItems: "center", gap: 12 },
  rowText: { flex: 1, gap: 2 },
  name: { fontSize: 15, fontWeight: "700", color: STOCK_COLORS.text },
  links: { flexDirection: "row", gap: 14, alignItems: "center" },
  editor: {
    backgroundColor: STOCK_COLORS.card,
    borderRadius: 12,
    borderWidth: 1,
    borderColor: STOCK_COLORS.border,
    padding: 14,
    gap: 6,
    marginTop: 8,
  },
  editorActions: {
    flexDirection: "row",
    justifyContent: "flex-end",
    alignItems: "center",
    gap: 16,
    marginTop: 12,
  },
  newButton: { marginTop: 8, alignItems: "flex-start" },
  outlined: {
    borderWidth: 1,
    borderColor: STOCK_COLORS.brand,
    borderRadius: 10,
    paddingHorizontal: 14,
    paddingVertical: 9,
  },
  outlinedText: { color: STOCK_COLORS.brand, fontWeight: "700" },
  separator: { height: 1, backgroundColor: STOCK_COLORS.border, marginVertical: 20 },
});
