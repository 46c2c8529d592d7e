/** The header, labelled field and switch row the printer screen's views are made of. */
import type { ReactNode } from "react";
import { Pressable, Switch, Text, View } from "react-native";
import { colors } from "@/theme/colors";
import {
  $detail,
  $disabled,
  $field,
  $grow,
  $header,
  $headerTitle,
  $label,
  $side,
  $sideText,
  $switchLabel,
  $switchRow,
  RED,
} from "./printerStyles";

interface HeaderAction {
  text: string;
  onPress: () => void;
  disabled?: boolean;
  red?: boolean;
  bold?: boolean;
}

export function Header({ left, title, right }: { left?: HeaderAction; title: string; right?: HeaderAction }) {
  const side = (action: HeaderAction | undefined, align: "flex-start" | "flex-end") => (
    <View style={[$side, { alignItems: align }]}>
      {action ? (
        <Pressable accessibilityRole="button" disabled={action.disabled} onPress={action.onPress} hitSlop={8}>
          <Text
            style={[
              $sideText,
              action.red && { color: RED },
              action.bold && { fontWeight: "700" },
              action.disabled && $disabled,
            ]}
          >
            {action.text}
          </Text>
        </Pressable>
      ) : null}
    </View>
  );
  return (
    <View style={$header}>
      {side(left, "flex-start")}
      <Text accessibilityRole="header" style={$headerTitle}>
        {title}
      </Text>
      {side(right, "flex-end")}
    </View>
  );
}

export function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <View style={$field}>
      <Text style={$label}>{label}</Text>
      {children}
    </View>
  );
}

export function SwitchRow({
  label,
  hint,
  value,
  onChange,
}: {
  label: string;
  hint?: string;
  value: boolean;
  onChange: (value: boolean) => void;
}) {
  return (
    <View style={$switchRow}>
      <View style={$grow}>
        <Text style={$switchLabel}>{label}</Text>
        {hint ? <Text style={$detail}>{hint}</Text> : null}
      </View>
      <Switch
        accessibilityLabel={label}
        value={value}
        onValueChange={onChange}
        trackColor={{ false: colors.palette.gray300, true: RED }}
        thumbColor={colors.palette.white}
        {...({ activeThumbColor: colors.palette.white } as object)}
      />
    </View>
  );
}
