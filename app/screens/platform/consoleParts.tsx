/** What the console's screens share: the palette, the labelled field, the top bar, badges and sections. */
import type { ReactNode } from "react";
import { type KeyboardTypeOptions, Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { useSafeAreaInsets } from "react-native-safe-area-context";
import { Dialog } from "@/components/Dialog";
import { LabelledInput } from "@/components/LabelledInput";
import { SwitchRow } from "@/components/SwitchRow";
import { colors } from "@/theme/colors";
import { PASSWORD_HINT } from "./consoleRules";

export const palette = {
  bg: colors.palette.cream50,
  card: colors.palette.white,
  primary: colors.palette.brick500,
  border: colors.palette.sand200,
  text: colors.palette.cocoa900,
  muted: colors.palette.cocoa500,
  danger: colors.palette.coral500,
  ok: colors.palette.forest700,
} as const;

export function Field({
  label,
  value,
  onChange,
  placeholder,
  hint,
  secure,
  autoCapitalize = "sentences",
  keyboardType,
  testID,
}: {
  label: string;
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  hint?: string;
  secure?: boolean;
  autoCapitalize?: "none" | "sentences" | "words";
  keyboardType?: KeyboardTypeOptions;
  testID?: string;
}) {
  return (
    <LabelledInput
      label={label}
      hint={hint}
      styles={styles}
      testID={testID}
      value={value}
      onChangeText={onChange}
      placeholder={placeholder}
      placeholderTextColor={palette.muted}
      autoCorrect={false}
      autoCapitalize={autoCapitalize}
      secureTextEntry={secure}
      keyboardType={keyboardType}
      inputStyle={styles.input}
    />
  );
}

type BoundField = { label: string; value: string; onChange: (text: string) => void };

/** An email address: no capitals, the email keyboard. */
export function EmailField(props: BoundField) {
  return <Field autoCapitalize="none" keyboardType="email-address" {...props} />;
}

/** A new password, hidden, with the rule it must follow. */
export function PasswordField(props: BoundField) {
  return <Field secure autoCapitalize="none" hint={PASSWORD_HINT} {...props} />;
}

/** A sheet over the console: "Annuler" and the title in the top bar, and the action, busy while it runs. */
export function FormModal({
  visible,
  onClose,
  title,
  submitLabel,
  busy,
  onSubmit,
  submitTestID,
  testID,
  scroll,
  children,
}: {
  visible: boolean;
  onClose: () => void;
  title: string;
  submitLabel: string;
  busy: boolean;
  onSubmit: () => void;
  submitTestID?: string;
  testID?: string;
  scroll?: boolean;
  children: ReactNode;
}) {
  return (
    <Dialog visible={visible} animationType="slide" onRequestClose={onClose}>
      <View style={consoleStyles.page} testID={testID}>
        <TopBar>
          <BarLink label="Annuler" onPress={onClose} />
          <Text accessibilityRole="header" style={consoleStyles.title}>
            {title}
          </Text>
          <BarLink
            label={busy ? "..." : submitLabel}
            accessibilityLabel={submitLabel}
            strong
            disabled={busy}
            busy={busy}
            onPress={onSubmit}
            testID={submitTestID}
          />
        </TopBar>
        {scroll ? (
          <ScrollView contentContainerStyle={consoleStyles.body}>{children}</ScrollView>
        ) : (
          <View style={consoleStyles.body}>{children}</View>
        )}
      </View>
    </Dialog>
  );
}

export function TopBar({ children }: { children: ReactNode }) {
  const insets = useSafeAreaInsets();
  return <View style={[styles.bar, { paddingTop: insets.top + 12 }]}>{children}</View>;
}

export function BarLink({
  label,
  onPress,
  strong,
  disabled,
  busy,
  testID,
  accessibilityLabel,
}: {
  label: string;
  onPress: () => void;
  strong?: boolean;
  disabled?: boolean;
  /** Its write runs. */
  busy?: boolean;
  testID?: string;
  accessibilityLabel?: string;
}) {
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={accessibilityLabel}
      accessibilityState={{ disabled, busy: busy === true }}
      disabled={disabled}
      onPress={onPress}
      testID={testID}
      hitSlop={8}
    >
      <Text style={[strong ? styles.barStrong : styles.barMuted, disabled && styles.dim]}>{label}</Text>
    </Pressable>
  );
}

export function StatusBadge({ active }: { active: boolean }) {
  return (
    <Text style={[styles.badge, active ? styles.badgeOk : styles.badgeOff]}>
      {active ? "Active" : "Suspendue"}
    </Text>
  );
}

export function SectionTitle({ title }: { title: string }) {
  return <Text style={styles.section}>{title.toUpperCase()}</Text>;
}

export function FeatureRow({
  label,
  description,
  value,
  onChange,
  disabled,
}: {
  label: string;
  description: string;
  value: boolean;
  onChange: (next: boolean) => void;
  disabled?: boolean;
}) {
  return (
    <SwitchRow
      label={label}
      sub={description}
      value={value}
      onChange={onChange}
      disabled={disabled}
      onColor={palette.primary}
      style={styles.featureRow}
      labelStyle={styles.bold}
      subStyle={styles.hint}
    />
  );
}

export function OutlineButton({
  label,
  onPress,
  disabled,
  testID,
}: {
  label: string;
  onPress: () => void;
  disabled?: boolean;
  testID?: string;
}) {
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityState={{ disabled }}
      disabled={disabled}
      onPress={onPress}
      testID={testID}
      style={[styles.outline, disabled && styles.dim]}
    >
      <Text style={styles.outlineText}>{label}</Text>
    </Pressable>
  );
}

export const consoleStyles = StyleSheet.create({
  page: { flex: 1, backgroundColor: palette.bg },
  body: { padding: 16, gap: 12, maxWidth: 760, width: "100%", alignSelf: "center" },
  card: {
    backgroundColor: palette.card,
    borderWidth: 1,
    borderColor: palette.border,
    borderRadius: 12,
    padding: 14,
    gap: 4,
  },
  title: { fontSize: 17, fontWeight: "700", color: palette.text, flex: 1, textAlign: "center" },
  muted: { color: palette.muted, fontSize: 13 },
  primary: { backgroundColor: palette.primary, borderRadius: 10, paddingVertical: 12, alignItems: "center" },
  primaryText: { color: colors.palette.white, fontWeight: "700" },
  dangerButton: {
    backgroundColor: palette.danger,
    borderRadius: 10,
    paddingVertical: 12,
    alignItems: "center",
  },
  row: { flexDirection: "row", alignItems: "center", gap: 8 },
  name: { fontSize: 16, fontWeight: "700", color: palette.text, flex: 1 },
});

const styles = StyleSheet.create({
  field: { gap: 4 },
  label: { fontSize: 13, fontWeight: "600", color: palette.text },
  input: {
    borderWidth: 1,
    borderColor: palette.border,
    borderRadius: 10,
    backgroundColor: palette.card,
    paddingHorizontal: 12,
    paddingVertical: 10,
    color: palette.text,
    fontSize: 15,
  },
  hint: { fontSize: 12, color: palette.muted },
  bar: {
    flexDirection: "row",
    alignItems: "center",
    justifyContent: "space-between",
    gap: 12,
    paddingHorizontal: 16,
    paddingBottom: 12,
    borderBottomWidth: 1,
    borderBottomColor: palette.border,
    backgroundColor: palette.bg,
  },
  barMuted: { color: palette.muted, fontSize: 15 },
  barStrong: { color: palette.primary, fontSize: 15, fontWeight: "700" },
  dim: { opacity: 0.5 },
  badge: {
    fontSize: 12,
    fontWeight: "700",
    paddingHorizontal: 8,
    paddingVertical: 3,
    borderRadius: 8,
    overflow: "hidden",
  },
  badgeOk: { backgroundColor: colors.palette.forest700a12, color: palette.ok },
  badgeOff: { backgroundColor: colors.palette.coral500a12, color: palette.danger },
  section: { fontSize: 12, fontWeight: "700", color: palette.muted, marginTop: 8, letterSpacing: 0.5 },
  featureRow: {
    flexDirection: "row",
    alignItems: "center",
    gap: 12,
    backgroundColor: palette.card,
    borderWidth: 1,
    borderColor: palette.border,
    borderRadius: 10,
    padding: 12,
  },
  bold: { fontWeight: "700", color: palette.text },
  outline: {
    borderWidth: 1,
    borderColor: palette.primary,
    borderRadius: 10,
    paddingVertical: 10,
    paddingHorizontal: 12,
    alignItems: "center",
  },
  outlineText: { color: palette.primary, fontWeight: "700" },
});
