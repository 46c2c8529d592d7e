import { StyleSheet, Text, TextInput, type TextStyle } from "react-native";

/** The labelled amount field of the shift screens: decimal keyboard, placeholder "0", centred figures. */
export function ShiftAmountField(props: {
  label: string;
  value: string;
  onChangeText: (text: string) => void;
  onSubmitEditing?: () => void;
  inputStyle?: TextStyle;
}) {
  return (
    <>
      <Text style={styles.label}>{props.label}</Text>
      <TextInput
        style={[styles.input, props.inputStyle]}
        value={props.value}
        onChangeText={props.onChangeText}
        placeholder="0"
        inputMode="decimal"
        keyboardType="decimal-pad"
        accessibilityLabel={props.label}
        onSubmitEditing={props.onSubmitEditing}
      />
    </>
  );
}

const styles = StyleSheet.create({
  label: { fontSize: 14, fontWeight: "600", color: "#374151" },
  input: {
    borderWidth: 1,
    borderColor: "#E5E7EB",
    borderRadius: 10,
    paddingVertical: 10,
    paddingHorizontal: 12,
    fontSize: 24,
    fontWeight: "700",
    textAlign: "center",
    color: "#111827",
  },
});
