import { memo, useCallback, useMemo, useState, useSyncExternalStore } from "react";
import { FlatList, Pressable, StyleSheet, Text, useWindowDimensions, View } from "react-native";
import {
  type CountryCode,
  chooseCountry,
  countryOf,
  editLocalDigits,
  editPhone,
  groupPairs,
  localDigits,
  searchCountries,
} from "@/models/phone";
import { colors } from "@/theme/colors";
import { typography } from "@/theme/typography";
import type { DraftText } from "@/utils/formDraft";
import type { FieldFormat } from "@/utils/keptCaret";
import { Dialog } from "./Dialog";
import { FieldInput } from "./FieldInput";
import { TextField } from "./TextField";

export interface PhoneFieldProps {
  /** The form's phone (`useDraft`): the dial code followed by the local digits. */
  text: DraftText;
  label?: string;
  status?: "error";
  helper?: string;
  testID?: string;
}

/**
 * A dial-code button and a digits field; the digits show by pairs, all of them. A key typed in it
 * draws nothing: the digits field is a view of the form's phone, formatted as it is typed, and the
 * button is drawn again only when the country changes.
 */
export const PhoneField = memo(function PhoneField(props: PhoneFieldProps) {
  const { text: phone } = props;
  const [picking, setPicking] = useState(false);
  const openPicker = useCallback(() => setPicking(true), []);
  const closePicker = useCallback(() => setPicking(false), []);
  const choose = useCallback(
    (row: CountryCode) => {
      setPicking(false);
      phone.set(chooseCountry(phone.get(), row));
    },
    [phone],
  );
  const digits = useMemo(() => digitsOfPhone(phone), [phone]);

  return (
    <View>
      {props.label ? <Text style={styles.label}>{props.label}</Text> : null}
      <View style={styles.line}>
        <DialCode phone={phone} testID={props.testID} onPress={openPicker} />
        <TextField
          containerStyle={styles.digits}
          status={props.status}
          helper={props.helper}
          format={digits.format}
          text={digits.text}
          placeholder="34 123 45 67"
          keyboardType="phone-pad"
          inputMode="tel"
          testID={props.testID}
          accessibilityLabel={props.label}
        />
      </View>
      {picking ? <CountryPicker onClose={closePicker} onChoose={choose} /> : null}
    </View>
  );
});

/**
 * The digits field over the form's phone: its text is the phone's local digits by pairs, and a
 * text it is given sets the phone the format worked out for it (a pasted number with its "+"
 * changes the country), else the current country's code with those digits.
 */
export function digitsOfPhone(phone: DraftText): { text: DraftText; format: FieldFormat } {
  const shownOf = (value: string) => groupPairs(localDigits(value));
  // The phone the last key made, as the format worked it out, and the digits it shows.
  let edited: { from: string; value: string; shown: string } | null = null;
  return {
    format: {
      kept: isDigit,
      shown: (typed, before) => {
        const from = phone.get();
        const value = editPhone(from, before, typed);
        edited = { from, value, shown: shownOf(value) };
        return edited.shown;
      },
    },
    text: {
      get: () => shownOf(phone.get()),
      set: (shown) => {
        const now = phone.get();
        const value =
          edited?.from === now && edited.shown === shown ? edited.value : editLocalDigits(now, shown);
        edited = null;
        phone.set(value);
      },
      subscribe: (listener) => phone.subscribe(listener),
    },
  };
}

/** The country's button: drawn again only when the country changes, not at every digit. */
const DialCode = memo(function DialCode(props: { phone: DraftText; testID?: string; onPress: () => void }) {
  const { phone } = props;
  const country = useSyncExternalStore(phone.subscribe, () => countryOf(phone.get()));
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={`Indicatif ${country.name}`}
      testID={props.testID ? `${props.testID}-country` : undefined}
      onPress={props.onPress}
      style={styles.dial}
    >
      <Text style={styles.dialText}>{`${country.flag} ${country.code}`}</Text>
    </Pressable>
  );
});

const isDigit = (character: string) => character >= "0" && character <= "9";

function CountryPicker(props: { onClose: () => void; onChoose: (row: CountryCode) => void }) {
  const { height } = useWindowDimensions();
  const [search, setSearch] = useState("");
  const rows = searchCountries(search);
  return (
    <Dialog visible transparent animationType="none" onRequestClose={props.onClose}>
      <View style={styles.backdrop}>
        <Pressable
          style={StyleSheet.absoluteFill}
          accessibilityRole="button"
          accessibilityLabel="Fermer"
          tabIndex={-1}
          onPress={props.onClose}
        />
        <View style={[styles.sheet, { maxHeight: Math.max(240, height * 0.6) }]} testID="country-picker">
          <Text accessibilityRole="header" style={styles.title}>
            Indicatif pays
          </Text>
          <FieldInput
            autoFocus
            value={search}
            onChangeText={setSearch}
            placeholder="Rechercher un pays…"
            placeholderTextColor={colors.faint}
            style={styles.search}
            accessibilityLabel="Rechercher un pays"
          />
          <FlatList
            data={rows}
            keyExtractor={(row) => `${row.code}-${row.name}`}
            keyboardShouldPersistTaps="handled"
            renderItem={({ item }) => (
              <Pressable
                accessibilityRole="button"
                onPress={() => {
                  setSearch("");
                  props.onChoose(item);
                }}
                style={({ pressed }) => [styles.row, pressed && styles.pressed]}
              >
                <Text style={styles.rowName}>{`${item.flag}  ${item.name}`}</Text>
                <Text style={styles.rowCode}>{item.code}</Text>
              </Pressable>
            )}
          />
        </View>
      </View>
    </Dialog>
  );
}

const styles = StyleSheet.create({
  label: {
    marginBottom: 4,
    fontSize: 16,
    lineHeight: 24,
    fontFamily: typography.primary.medium,
    color: colors.text,
  },
  line: { flexDirection: "row", gap: 8, alignItems: "flex-start" },
  digits: { flex: 1 },
  dial: {
    height: 42,
    justifyContent: "center",
    paddingHorizontal: 10,
    borderWidth: 1,
    borderRadius: 4,
    borderColor: colors.palette.neutral400,
    backgroundColor: colors.palette.neutral200,
  },
  dialText: { fontSize: 15, fontWeight: "600", color: colors.text },
  backdrop: {
    flex: 1,
    backgroundColor: colors.palette.ink45,
    justifyContent: "flex-end",
    alignItems: "center",
  },
  sheet: {
    width: "100%",
    maxWidth: 560,
    backgroundColor: colors.card,
    borderTopLeftRadius: 16,
    borderTopRightRadius: 16,
    padding: 16,
  },
  title: { fontSize: 17, fontWeight: "700", color: colors.heading, marginBottom: 10 },
  search: {
    borderWidth: 1,
    borderColor: colors.line,
    borderRadius: 10,
    paddingHorizontal: 12,
    paddingVertical: 10,
    fontSize: 15,
    marginBottom: 8,
    color: colors.heading,
  },
  row: {
    flexDirection: "row",
    justifyContent: "space-between",
    paddingVertical: 12,
    borderBottomWidth: 1,
    borderBottomColor: colors.line,
  },
  pressed: { opacity: 0.6 },
  rowName: { fontSize: 15, color: colors.heading },
  rowCode: { fontSize: 15, color: colors.muted },
});
