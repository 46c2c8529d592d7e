/** A switch with its label and an optional line below it; the label also names the switch. */
import { type StyleProp, StyleSheet, Switch, Text, type TextStyle, View, type ViewStyle } from "react-native";
import { colors } from "@/theme/colors";

export function SwitchRow({
  label,
  sub,
  value,
  onChange,
  disabled,
  testID,
  onColor,
  style,
  labelStyle,
  subStyle,
}: {
  label: string;
  sub?: string;
  value: boolean;
  onChange: (next: boolean) => void;
  disabled?: boolean;
  testID?: string;
  /** The track's colour when on. */
  onColor: string;
  style: StyleProp<ViewStyle>;
  labelStyle: StyleProp<TextStyle>;
  subStyle: StyleProp<TextStyle>;
}) {
  return (
    <View style={style}>
      <View style={styles.text}>
        <Text style={labelStyle}>{label}</Text>
        {sub ? <Text style={subStyle}>{sub}</Text> : null}
      </View>
      <Switch
        accessibilityLabel={label}
        testID={testID}
        value={value}
        disabled={disabled}
        onValueChange={onChange}
        trackColor={{ false: colors.palette.gray300, true: onColor }}
        thumbColor={colors.palette.white}
      />
    </View>
  );
}

const styles = StyleSheet.create({ text: { flex: 1 } });
