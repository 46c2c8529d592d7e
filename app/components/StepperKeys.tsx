import { Pressable, type StyleProp, Text, type TextStyle, View, type ViewStyle } from "react-native";

export interface StepperKeysStyles {
  stepper: StyleProp<ViewStyle>;
  stepKey: StyleProp<ViewStyle>;
  stepKeyText: StyleProp<TextStyle>;
  points: StyleProp<TextStyle>;
}

/** "−", a number of points, "+": each key asks for the number one step away; the caller keeps it in range. */
export function StepperKeys(props: {
  value: number;
  onChange: (value: number) => void;
  testID: string;
  styles: StepperKeysStyles;
}) {
  const { value, onChange, testID, styles } = props;
  return (
    <View style={styles.stepper}>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel="Moins de points"
        onPress={() => onChange(value - 1)}
        style={styles.stepKey}
      >
        <Text style={styles.stepKeyText}>−</Text>
      </Pressable>
      <Text style={styles.points} testID={testID}>
        {value}
      </Text>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel="Plus de points"
        onPress={() => onChange(value + 1)}
        style={styles.stepKey}
      >
        <Text style={styles.stepKeyText}>+</Text>
      </Pressable>
    </View>
  );
}
