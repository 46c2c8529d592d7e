/** A text input under its label, with an optional line below it; the label also names the input. */
import {
  type StyleProp,
  Text,
  type TextInputProps,
  type TextStyle,
  View,
  type ViewStyle,
} from "react-native";
import type { FieldFormat } from "@/utils/keptCaret";
import { FieldInput } from "./FieldInput";

export interface LabelledInputStyles {
  field: StyleProp<ViewStyle>;
  label: StyleProp<TextStyle>;
  hint?: StyleProp<TextStyle>;
}

export function LabelledInput({
  label,
  shownLabel = label,
  hint,
  styles,
  inputStyle,
  format,
  ...input
}: Omit<TextInputProps, "style" | "accessibilityLabel"> & {
  label: string;
  /** The label as written above the input, when it differs from the input's name. */
  shownLabel?: string;
  hint?: string;
  styles: LabelledInputStyles;
  inputStyle: StyleProp<TextStyle>;
  /** A formatted field: the shared format mechanism, with the caret kept where the key went. */
  format?: FieldFormat;
}) {
  return (
    <View style={styles.field}>
      <Text style={styles.label}>{shownLabel}</Text>
      <FieldInput accessibilityLabel={label} {...input} format={format} style={inputStyle} />
      {hint ? <Text style={styles.hint}>{hint}</Text> : null}
    </View>
  );
}
