/** The building blocks every section of the settings screen uses. */
import { type ReactNode, useState } from "react";
import { ActivityIndicator, type KeyboardTypeOptions, Pressable, StyleSheet, Text, View } from "react-native";
import { LabelledInput } from "@/components/LabelledInput";
import { Radio, RadioGroup } from "@/components/RadioGroup";
import { SwitchRow } from "@/components/SwitchRow";
import { colors } from "@/theme/colors";

export const RED = colors.palette.primary500;

/**
 * A folding card. Its body is built when the section first opens and then kept, hidden while folded,
 * so what is typed or running in it lasts as long as the settings screen.
 */
export function SettingsSection({
  icon,
  title,
  open,
  onToggle,
  children,
  testID,
}: {
  icon: string;
  title: string;
  open: boolean;
  onToggle: () => void;
  children?: ReactNode;
  testID?: string;
}) {
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return (
    <View style={styles.card} testID={testID}>
      <Pressable
        accessibilityRole="button"
        accessibilityState={{ expanded: open }}
        onPress={onToggle}
        style={styles.header}
        testID={testID && `${testID}-header`}
      >
        <Text style={styles.icon}>{icon}</Text>
        <Text style={styles.title}>{title}</Text>
        <Text style={styles.chevron}>{open ? "▲" : "▼"}</Text>
      </Pressable>
      {opened ? <View style={[styles.body, !open && styles.folded]}>{children}</View> : null}
    </View>
  );
}

export function SettingsField({
  label,
  value,
  onChange,
  multiline,
  placeholder,
  keyboardType,
  secureTextEntry,
  helper,
  testID,
}: {
  label: string;
  value: string;
  onChange: (text: string) => void;
  multiline?: boolean;
  placeholder?: string;
  keyboardType?: KeyboardTypeOptions;
  secureTextEntry?: boolean;
  helper?: string;
  testID?: string;
}) {
  return (
    <LabelledInput
      label={label}
      shownLabel={label.toUpperCase()}
      hint={helper}
      styles={fieldStyles}
      testID={testID}
      value={value}
      onChangeText={onChange}
      multiline={multiline}
      placeholder={placeholder}
      placeholderTextColor={colors.palette.gray400}
      keyboardType={keyboardType}
      secureTextEntry={secureTextEntry}
      autoCapitalize="none"
      inputStyle={[styles.input, multiline && styles.multiline]}
    />
  );
}

export function SettingsToggle({
  label,
  sub,
  value,
  onChange,
  testID,
}: {
  label: string;
  sub?: string;
  value: boolean;
  onChange: (next: boolean) => void;
  testID?: string;
}) {
  return (
    <SwitchRow
      label={label}
      sub={sub}
      value={value}
      onChange={onChange}
      testID={testID}
      onColor={RED}
      style={styles.toggle}
      labelStyle={styles.toggleLabel}
      subStyle={styles.helper}
    />
  );
}

export function SaveButton({
  onPress,
  busy,
  disabled,
  label = "Enregistrer",
  testID,
}: {
  onPress: () => void;
  busy: boolean;
  disabled?: boolean;
  label?: string;
  testID?: string;
}) {
  const off = busy || disabled;
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityState={{ disabled: off, busy }}
      disabled={off}
      onPress={onPress}
      testID={testID}
      style={[styles.save, off && styles.saveOff]}
    >
      {busy ? (
        <ActivityIndicator accessibilityLabel="En cours" color={colors.palette.white} />
      ) : (
        <Text style={styles.saveText}>{label}</Text>
      )}
    </Pressable>
  );
}

/**
 * Two or more side by side choices, one of which is chosen (highlighted). `label` names the group:
 * the visible title it stands under, drawn above it when `showLabel` is set.
 */
export function Choice<T extends string>({
  label,
  showLabel = false,
  options,
  value,
  onChange,
}: {
  label: string;
  showLabel?: boolean;
  options: readonly { value: T; label: string }[];
  value: T;
  onChange: (value: T) => void;
}) {
  return (
    <View>
      {showLabel ? <Text style={styles.choiceLabel}>{label}</Text> : null}
      <RadioGroup label={label} style={styles.choices}>
        {options.map((o) => (
          <Radio
            key={o.value}
            chosen={o.value === value}
            onPress={() => onChange(o.value)}
            style={[styles.choice, o.value === value && styles.choiceOn]}
          >
            <Text style={[styles.choiceText, o.value === value && styles.choiceTextOn]}>{o.label}</Text>
          </Radio>
        ))}
      </RadioGroup>
    </View>
  );
}

export const SAVE_FAILED = "Erreur lors de la sauvegarde";

/** "✓ Sauvegardé", or the failure: the given message, else "Erreur lors de la sauvegarde". */
export function StatusLine({ status, message }: { status: "idle" | "ok" | "error"; message?: string }) {
  if (status === "idle") return null;
  return (
    <Text
      testID="settings-status"
      style={[styles.status, { color: status === "ok" ? colors.palette.green500 : colors.palette.red500 }]}
    >
      {status === "ok" ? "✓ Sauvegardé" : message || SAVE_FAILED}
    </Text>
  );
}

export const settingsStyles = StyleSheet.create({
  outline: {
    borderWidth: 1,
    borderColor: colors.palette.gray300,
    borderRadius: 8,
    paddingHorizontal: 12,
    paddingVertical: 6,
    alignItems: "center",
  },
  outlineText: { color: colors.palette.gray700, fontWeight: "600", fontSize: 13 },
  danger: { borderColor: colors.palette.red200 },
  dangerText: { color: RED },
  redButton: { backgroundColor: RED, borderRadius: 10, paddingVertical: 12, alignItems: "center" },
  redButtonText: { color: colors.palette.white, fontWeight: "700" },
  grey: { color: colors.palette.gray500, fontSize: 13 },
  error: { color: colors.palette.red500, fontSize: 13 },
  row: { flexDirection: "row", alignItems: "center", gap: 8 },
  separator: { height: 1, backgroundColor: colors.palette.gray200, marginVertical: 12 },
  subtitle: { fontWeight: "700", fontSize: 15, color: colors.palette.gray900, marginTop: 4, marginBottom: 6 },
});

const styles = StyleSheet.create({
  card: { backgroundColor: colors.palette.white, borderRadius: 14, marginBottom: 12, overflow: "hidden" },
  header: { flexDirection: "row", alignItems: "center", padding: 16, gap: 12 },
  icon: { fontSize: 20 },
  title: { flex: 1, fontWeight: "700", fontSize: 16, color: colors.palette.gray900 },
  chevron: { color: colors.palette.gray400, fontSize: 12 },
  body: { paddingHorizontal: 16, paddingBottom: 16, gap: 12 },
  folded: { display: "none" },
  field: { gap: 4 },
  label: { fontSize: 11, color: colors.palette.gray500, fontWeight: "600", letterSpacing: 0.5 },
  input: {
    borderWidth: 1,
    borderColor: colors.palette.gray200,
    borderRadius: 8,
    paddingHorizontal: 12,
    paddingVertical: 8,
    fontSize: 15,
    color: colors.palette.gray900,
    backgroundColor: colors.palette.gray50,
  },
  multiline: { minHeight: 80, textAlignVertical: "top" },
  helper: { fontSize: 12, color: colors.palette.gray500 },
  toggle: { flexDirection: "row", alignItems: "center", gap: 12 },
  toggleLabel: { fontSize: 15, color: colors.palette.gray900, fontWeight: "500" },
  save: { backgroundColor: RED, borderRadius: 10, paddingVertical: 14, alignItems: "center" },
  saveOff: { opacity: 0.5 },
  saveText: { color: colors.palette.white, fontWeight: "700", fontSize: 15 },
  choices: { flexDirection: "row", gap: 8 },
  choiceLabel: { fontSize: 13, fontWeight: "600", color: colors.palette.gray700, marginBottom: 6 },
  choice: {
    flex: 1,
    borderWidth: 1,
    borderColor: colors.palette.gray200,
    borderRadius: 8,
    paddingVertical: 10,
    alignItems: "center",
  },
  choiceOn: { borderColor: RED, backgroundColor: colors.palette.rose50 },
  choiceText: { color: colors.palette.gray700, fontWeight: "600" },
  choiceTextOn: { color: RED },
  status: { fontSize: 13, fontWeight: "600" },
});

const fieldStyles = { field: styles.field, label: styles.label, hint: styles.helper };
