/** A labelled field that opens a searchable list of choices in a modal. */
import { useState } from "react";
import {
  ActivityIndicator,
  Keyboard,
  Pressable,
  ScrollView,
  StyleSheet,
  Text,
  useWindowDimensions,
  View,
} from "react-native";
import type { AppLanguage } from "@/i18n/i18n";
import { type TxKeyPath, translate, useTranslationLanguage } from "@/i18n/translate";
import { colors } from "@/theme/colors";
import { Dialog } from "./Dialog";
import { FieldInput } from "./FieldInput";
import { Radio, RadioGroup } from "./RadioGroup";

export interface SelectOption {
  value: string;
  label: string;
}

export interface SelectFieldProps {
  label: string;
  placeholder?: string;
  value: string;
  options: SelectOption[];
  onSelect: (value: string) => void;
  disabled?: boolean;
  searchable?: boolean;
  loading?: boolean;
  emptyMessage?: string;
  clearable?: boolean;
  testID?: string;
  /**
   * The language of the field's own texts (placeholder, search, empty list, clearing): that of the
   * screen it is on, the interface's when not given.
   */
  language?: AppLanguage;
}

/** The options whose label holds the search text (both in lower case, the search trimmed). */
export function filterOptions(options: SelectOption[], search: string): SelectOption[] {
  const needle = search.trim().toLowerCase();
  if (needle === "") return options;
  return options.filter((o) => o.label.toLowerCase().includes(needle));
}

export function SelectField(props: SelectFieldProps) {
  const {
    label,
    value,
    options,
    onSelect,
    disabled = false,
    searchable = true,
    loading = false,
    clearable = false,
    testID,
  } = props;
  useTranslationLanguage();
  const say = (key: TxKeyPath) => translate(key, props.language ? { lng: props.language } : undefined);
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const { height } = useWindowDimensions();
  const chosen = options.find((o) => o.value === value);
  const shown = chosen?.label ?? (value || null);
  const kept = filterOptions(options, search);

  const close = () => {
    Keyboard.dismiss();
    setOpen(false);
    setSearch("");
  };
  const choose = (next: string) => {
    Keyboard.dismiss();
    onSelect(next);
    close();
  };

  return (
    <View style={styles.field}>
      <Text style={styles.label}>{label}</Text>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={label}
        accessibilityState={{ disabled }}
        disabled={disabled}
        testID={testID}
        onPress={() => {
          Keyboard.dismiss();
          setOpen(true);
        }}
        style={[styles.trigger, disabled && styles.disabled]}
      >
        <Text style={[styles.value, shown === null && styles.placeholder]} numberOfLines={1}>
          {shown ?? props.placeholder ?? say("selectField:selectPlaceholder")}
        </Text>
        <Text style={styles.chevron}>▾</Text>
      </Pressable>
      <Dialog visible={open} transparent animationType="fade" onRequestClose={close}>
        <View style={styles.veil}>
          <View style={[styles.card, height > 0 && { maxHeight: height * 0.75 }]} accessibilityViewIsModal>
            <View style={styles.head}>
              <Text accessibilityRole="header" style={styles.title}>
                {label}
              </Text>
              <Pressable accessibilityRole="button" accessibilityLabel="Fermer" onPress={close} hitSlop={8}>
                <Text style={styles.close}>✕</Text>
              </Pressable>
            </View>
            {searchable ? (
              <FieldInput
                value={search}
                onChangeText={setSearch}
                placeholder={say("selectField:searchPlaceholder")}
                placeholderTextColor={colors.palette.gray400}
                accessibilityLabel={say("selectField:searchPlaceholder")}
                style={styles.search}
                autoCapitalize="none"
              />
            ) : null}
            {clearable ? (
              <Pressable accessibilityRole="button" onPress={() => choose("")} style={styles.clear}>
                <Text style={styles.clearText}>{say("selectField:clearSelection")}</Text>
              </Pressable>
            ) : null}
            {loading ? (
              <ActivityIndicator accessibilityLabel="En cours" color={colors.tint} style={styles.spinner} />
            ) : (
              <ScrollView style={styles.list} contentContainerStyle={styles.listContent}>
                <RadioGroup label={label} style={styles.listContent}>
                  {kept.length === 0 ? (
                    <Text style={styles.empty}>{props.emptyMessage ?? say("selectField:noOptions")}</Text>
                  ) : (
                    kept.map((o) => {
                      const on = o.value === value;
                      return (
                        <Radio
                          key={o.value}
                          chosen={on}
                          onPress={() => choose(o.value)}
                          style={[styles.row, on && styles.rowOn]}
                        >
                          <Text style={[styles.rowText, on && styles.rowTextOn]}>{o.label}</Text>
                        </Radio>
                      );
                    })
                  )}
                </RadioGroup>
              </ScrollView>
            )}
          </View>
        </View>
      </Dialog>
    </View>
  );
}

const styles = StyleSheet.create({
  field: { gap: 6 },
  label: { fontSize: 14, fontWeight: "600", color: colors.palette.gray700 },
  trigger: {
    minHeight: 44,
    borderRadius: 8,
    borderWidth: 1,
    borderColor: colors.palette.gray300,
    backgroundColor: colors.palette.white,
    paddingHorizontal: 12,
    flexDirection: "row",
    alignItems: "center",
    gap: 8,
  },
  disabled: { opacity: 0.75 },
  value: { flex: 1, fontSize: 15, color: colors.palette.gray900 },
  placeholder: { color: colors.palette.gray400 },
  chevron: { fontSize: 14, color: colors.palette.gray500 },
  veil: {
    flex: 1,
    backgroundColor: colors.palette.black45,
    alignItems: "center",
    justifyContent: "center",
    padding: 20,
  },
  card: {
    width: "100%",
    maxWidth: 480,
    backgroundColor: colors.palette.white,
    borderRadius: 16,
    padding: 16,
    gap: 12,
  },
  head: { flexDirection: "row", alignItems: "center", justifyContent: "space-between" },
  title: { fontSize: 18, fontWeight: "700", color: colors.palette.gray900 },
  close: { fontSize: 20, color: colors.palette.gray500 },
  search: {
    borderWidth: 1,
    borderColor: colors.palette.gray300,
    borderRadius: 8,
    paddingHorizontal: 12,
    paddingVertical: 8,
    fontSize: 15,
    color: colors.palette.gray900,
  },
  clear: { alignSelf: "flex-start", paddingVertical: 4 },
  clearText: { color: colors.tint, fontWeight: "600" },
  spinner: { marginVertical: 24 },
  list: { flexGrow: 0 },
  listContent: { gap: 8 },
  row: {
    borderWidth: 1,
    borderColor: colors.palette.gray200,
    borderRadius: 10,
    paddingHorizontal: 12,
    paddingVertical: 12,
  },
  rowOn: { backgroundColor: colors.tint, borderColor: colors.tint },
  rowText: { fontSize: 15, color: colors.palette.gray900 },
  rowTextOn: { color: colors.palette.white, fontWeight: "700" },
  empty: { color: colors.palette.gray500, textAlign: "center", paddingVertical: 16 },
});
