import { StyleSheet, Text, type TextStyle } from "react-native";
import { colors } from "@/theme/colors";
import { FieldInput } from "./FieldInput";

/**
 * The labelled amount field of the shift screens: decimal keyboard, placeholder "0" in the dim
 * colour (so it is never taken for a typed value), centred figures; Enter submits the form.
 */
export function ShiftAmountField(props: {
  label: string;
  value: string;
  onChangeText: (text: string) => void;
  onSubmitEditing?: () => void;
  inputStyle?: TextStyle;
  /** The field takes the focus when it is drawn: what the user does first on the screen. */
  autoFocus?: boolean;
}) {
  return (
    <>
      <Text style={styles.label}>{props.label}</Text>
      <FieldInput
        style={[styles.input, props.inputStyle]}
        value={props.value}
        onChangeText={props.onChangeText}
        placeholder="0"
        placeholderTextColor={colors.textDim}
        inputMode="decimal"
        keyboardType="decimal-pad"
        accessibilityLabel={props.label}
        onSubmitEditing={props.onSubmitEditing}
        autoFocus={props.autoFocus}
      />
    </>
  );
}

const styles = StyleSheet.create({
  label: { fontSize: 14, fontWeight: "600", color: colors.body },
  input: {
    borderWidth: 1,
    borderColor: colors.line,
    borderRadius: 10,
    paddingVertical: 10,
    paddingHorizontal: 12,
    fontSize: 24,
    fontWeight: "700",
    textAlign: "center",
    color: colors.heading,
  },
});
