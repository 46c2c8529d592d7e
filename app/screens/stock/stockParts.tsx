/** The pieces the stock screens share: chips, unit chips, the search box, links and busy buttons. */
import { ActivityIndicator, type KeyboardTypeOptions, Pressable, StyleSheet, Text } from "react-native";
import { FieldInput } from "@/components/FieldInput";
import { LabelledInput } from "@/components/LabelledInput";
import { RadioGroup, useChoiceProps } from "@/components/RadioGroup";
import type { UnitDefinition } from "@/models/stock";
import { colors } from "@/theme/colors";

export const STOCK_COLORS = {
  brand: colors.palette.primary500,
  pale: colors.palette.rose50,
  text: colors.palette.gray900,
  body: colors.palette.gray700,
  muted: colors.palette.gray500,
  faint: colors.palette.gray400,
  border: colors.palette.gray200,
  card: colors.palette.white,
  page: colors.palette.gray50,
  header: colors.palette.gray100,
  red: colors.palette.red600,
  green: colors.palette.leaf600,
  brown: colors.palette.amber700,
  blue: colors.palette.blue600,
  white: colors.palette.white,
} as const;

/** A choice chip: outlined in red on pale pink when chosen. */
export function ChoiceChip({
  label,
  chosen,
  onPress,
  testID,
}: {
  label: string;
  chosen: boolean;
  onPress: () => void;
  testID?: string;
}) {
  const option = useChoiceProps();
  return (
    <Pressable
      {...option(chosen)}
      onPress={onPress}
      testID={testID}
      style={[stockStyles.chip, chosen && stockStyles.chipOn]}
    >
      <Text style={[stockStyles.chipText, chosen && stockStyles.chipTextOn]}>{label}</Text>
    </Pressable>
  );
}

/** One chip per unit (its label shown, its code chosen). */
export function UnitChips({
  units,
  value,
  onChange,
}: {
  units: readonly UnitDefinition[];
  value: string;
  onChange: (unit: string) => void;
}) {
  return (
    <RadioGroup label="Unité" style={stockStyles.chips}>
      {units.map((u) => (
        <ChoiceChip key={u.unit} label={u.label} chosen={u.unit === value} onPress={() => onChange(u.unit)} />
      ))}
    </RadioGroup>
  );
}

export function SearchBox({ value, onChange }: { value: string; onChange: (text: string) => void }) {
  return (
    <FieldInput
      accessibilityLabel="Rechercher un ingrédient"
      value={value}
      onChangeText={onChange}
      placeholder="Rechercher un ingrédient…"
      placeholderTextColor={STOCK_COLORS.faint}
      style={stockStyles.search}
    />
  );
}

export function NumberInput({
  value,
  onChange,
  placeholder,
  label,
  narrow,
  testID,
}: {
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  label: string;
  narrow?: boolean;
  testID?: string;
}) {
  return (
    <FieldInput
      accessibilityLabel={label}
      testID={testID}
      value={value}
      onChangeText={onChange}
      placeholder={placeholder}
      placeholderTextColor={STOCK_COLORS.faint}
      keyboardType="decimal-pad"
      inputMode="decimal"
      style={[stockStyles.input, narrow ? stockStyles.narrow : stockStyles.quantity]}
    />
  );
}

export function Field({
  label,
  value,
  onChange,
  placeholder,
  keyboardType,
  multiline,
  autoCapitalize,
  testID,
}: {
  label: string;
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  keyboardType?: KeyboardTypeOptions;
  multiline?: boolean;
  autoCapitalize?: "none" | "sentences";
  testID?: string;
}) {
  return (
    <LabelledInput
      label={label}
      styles={stockStyles}
      testID={testID}
      value={value}
      onChangeText={onChange}
      placeholder={placeholder}
      placeholderTextColor={STOCK_COLORS.faint}
      keyboardType={keyboardType}
      autoCapitalize={autoCapitalize}
      multiline={multiline}
      inputStyle={[stockStyles.input, multiline && stockStyles.multiline]}
    />
  );
}

export function LinkButton({
  label,
  name,
  onPress,
  danger,
  disabled,
  expanded,
  testID,
}: {
  label: string;
  /** What it is heard as when its label alone does not say what it acts on ("Éditer Farine"). */
  name?: string;
  onPress: () => void;
  danger?: boolean;
  disabled?: boolean;
  /** For a link that shows or hides a part under it. */
  expanded?: boolean;
  testID?: string;
}) {
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={name ?? label}
      accessibilityState={{ disabled: !!disabled, expanded }}
      disabled={disabled}
      onPress={onPress}
      testID={testID}
      hitSlop={6}
      style={disabled && stockStyles.dimmed}
    >
      <Text style={[stockStyles.link, danger && stockStyles.linkDanger]}>{label}</Text>
    </Pressable>
  );
}

/** A filled button that shows a white spinner, dimmed and deaf, while its request runs. */
export function BusyButton({
  label,
  onPress,
  busy,
  color = STOCK_COLORS.brand,
  compact,
  testID,
}: {
  label: string;
  onPress: () => void;
  busy: boolean;
  color?: string;
  compact?: boolean;
  testID?: string;
}) {
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={label}
      accessibilityState={{ disabled: busy, busy }}
      disabled={busy}
      onPress={onPress}
      testID={testID}
      style={[
        stockStyles.button,
        compact && stockStyles.buttonCompact,
        { backgroundColor: color },
        busy && stockStyles.dimmed,
      ]}
    >
      {busy ? (
        <ActivityIndicator accessibilityLabel="En cours" color={STOCK_COLORS.white} />
      ) : (
        <Text style={stockStyles.buttonText}>{label}</Text>
      )}
    </Pressable>
  );
}

export function LoadMore({ onPress }: { onPress: () => void }) {
  return (
    <Pressable accessibilityRole="button" onPress={onPress} style={stockStyles.more}>
      <Text style={stockStyles.moreText}>Charger plus</Text>
    </Pressable>
  );
}

export const stockStyles = StyleSheet.create({
  chip: {
    borderWidth: 1,
    borderColor: STOCK_COLORS.border,
    borderRadius: 16,
    paddingHorizontal: 12,
    paddingVertical: 6,
    backgroundColor: STOCK_COLORS.card,
  },
  chipOn: { borderColor: STOCK_COLORS.brand, backgroundColor: STOCK_COLORS.pale },
  chipText: { fontSize: 13, color: STOCK_COLORS.body, fontWeight: "600" },
  chipTextOn: { color: STOCK_COLORS.brand },
  chips: { flexDirection: "row", flexWrap: "wrap", alignItems: "center", gap: 8 },
  search: {
    borderWidth: 1,
    borderColor: STOCK_COLORS.border,
    borderRadius: 10,
    paddingHorizontal: 12,
    paddingVertical: 9,
    fontSize: 14,
    color: STOCK_COLORS.text,
    backgroundColor: STOCK_COLORS.card,
    marginBottom: 10,
  },
  field: { gap: 4 },
  label: { fontSize: 12, fontWeight: "700", color: STOCK_COLORS.muted, marginTop: 8 },
  input: {
    borderWidth: 1,
    borderColor: STOCK_COLORS.border,
    borderRadius: 8,
    paddingHorizontal: 10,
    paddingVertical: 8,
    fontSize: 15,
    color: STOCK_COLORS.text,
    backgroundColor: STOCK_COLORS.card,
  },
  quantity: { width: 130 },
  narrow: { width: 70 },
  multiline: { minHeight: 64, textAlignVertical: "top" },
  link: { color: STOCK_COLORS.body, fontWeight: "600", fontSize: 13 },
  linkDanger: { color: STOCK_COLORS.red },
  button: { borderRadius: 10, paddingVertical: 13, paddingHorizontal: 18, alignItems: "center" },
  buttonCompact: { paddingVertical: 8 },
  buttonText: { color: STOCK_COLORS.white, fontWeight: "700", fontSize: 15 },
  dimmed: { opacity: 0.5 },
  more: { alignSelf: "center", paddingVertical: 10, paddingHorizontal: 16 },
  moreText: { color: STOCK_COLORS.brand, fontWeight: "700" },
  muted: { color: STOCK_COLORS.muted, fontSize: 13 },
  empty: { color: STOCK_COLORS.muted, fontSize: 14, textAlign: "center", paddingVertical: 24 },
  sectionTitle: { fontSize: 16, fontWeight: "800", color: STOCK_COLORS.text, marginBottom: 8 },
});
