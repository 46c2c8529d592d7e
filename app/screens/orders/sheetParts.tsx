import { ActivityIndicator, Pressable, StyleSheet, Text, View } from "react-native";
import { colors } from "@/theme/colors";

export const BRAND = colors.palette.primary500;

export function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <View style={sheetStyles.section}>
      <Text style={sheetStyles.sectionTitle}>{title}</Text>
      {children}
    </View>
  );
}

export function Line({ label, value, bold }: { label: string; value: string; bold?: boolean }) {
  return (
    <View style={sheetStyles.line}>
      <Text style={[sheetStyles.value, bold && sheetStyles.bold]}>{label}</Text>
      <Text style={[sheetStyles.value, bold && sheetStyles.bold]}>{value}</Text>
    </View>
  );
}

export function ActionButton(props: {
  label: string;
  colour: string;
  onPress: () => void;
  busy?: boolean;
  disabled?: boolean;
  testID?: string;
}) {
  const off = !!props.busy || !!props.disabled;
  return (
    <Pressable
      onPress={props.onPress}
      disabled={off}
      accessibilityRole="button"
      accessibilityState={{ disabled: off, busy: !!props.busy }}
      style={[sheetStyles.actionButton, { backgroundColor: props.colour }, off && sheetStyles.faded]}
      testID={props.testID}
    >
      {props.busy ? (
        <ActivityIndicator accessibilityLabel="En cours" color={colors.palette.white} />
      ) : (
        <Text style={sheetStyles.actionText}>{props.label}</Text>
      )}
    </Pressable>
  );
}

/** Styles shared by the parts of the order sheet. */
export const sheetStyles = StyleSheet.create({
  faded: { opacity: 0.5 },
  section: { marginTop: 16 },
  sectionTitle: {
    fontWeight: "700",
    color: colors.palette.gray500,
    marginBottom: 6,
    textTransform: "uppercase",
    fontSize: 12,
  },
  value: { color: colors.palette.gray900 },
  bold: { fontWeight: "700" },
  muted: { color: colors.palette.gray500, marginTop: 2 },
  line: { flexDirection: "row", justifyContent: "space-between", paddingVertical: 3 },
  buttons: { flexDirection: "row", flexWrap: "wrap", gap: 8, marginTop: 8 },
  actionButton: { borderRadius: 8, paddingHorizontal: 14, paddingVertical: 10, alignItems: "center" },
  actionText: { color: colors.palette.white, fontWeight: "700" },
});
