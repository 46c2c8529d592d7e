import { Pressable, StyleSheet, Text } from "react-native";
import { useChoiceProps } from "@/components/RadioGroup";
import { colors } from "@/theme/colors";

/**
 * A filter chip: outlined, filled with its colour when chosen, and exposed as one option of its
 * row. Without `chosen` it is a plain button (the arrows that move the day).
 */
export function Chip(props: {
  label: string;
  chosen?: boolean;
  colour: string;
  onPress: () => void;
  disabled?: boolean;
  testID?: string;
  accessibilityLabel?: string;
}) {
  const { label, chosen = false, colour, onPress, disabled, testID } = props;
  const option = useChoiceProps();
  return (
    <Pressable
      onPress={onPress}
      disabled={disabled}
      testID={testID}
      accessibilityRole="button"
      accessibilityState={{ disabled: !!disabled }}
      accessibilityLabel={props.accessibilityLabel}
      {...(props.chosen === undefined ? {} : option(chosen))}
      style={[
        styles.chip,
        { borderColor: chosen ? colour : colors.palette.gray200 },
        chosen && { backgroundColor: colour },
        disabled && styles.faded,
      ]}
    >
      <Text style={[styles.text, chosen && styles.chosenText]}>{label}</Text>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  chip: {
    borderWidth: 1,
    borderRadius: 16,
    paddingHorizontal: 12,
    paddingVertical: 6,
    marginRight: 8,
    backgroundColor: colors.palette.white,
  },
  text: { fontSize: 13, color: colors.palette.gray900, fontWeight: "600" },
  chosenText: { color: colors.palette.white },
  faded: { opacity: 0.4 },
});
