/** Small pieces the tables screen and its column share: colours, a busy-aware button, sheets, chips. */
import type { ReactNode } from "react";
import {
  ActivityIndicator,
  Pressable,
  ScrollView,
  StyleSheet,
  Text,
  type TextInputProps,
  useWindowDimensions,
  View,
} from "react-native";
import { Dialog } from "@/components/Dialog";
import { LabelledInput } from "@/components/LabelledInput";
import { Radio, RadioGroup } from "@/components/RadioGroup";
import { errorText } from "@/queries/core";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import type { FieldFormat } from "@/utils/keptCaret";
import { formatDurationShort, PLAY_DURATION_CHOICES } from "./tablesRules";

const p = colors.palette;

export const T = {
  accent: p.primary500,
  bar: p.gray900,
  barFree: p.green300,
  barBusy: p.red300,
  freeCard: p.green25,
  freeBorder: p.green500,
  busyCard: p.red50,
  busyBorder: p.red500,
  green: p.leaf600,
  amber: p.amber700,
  blue: p.blue600,
  grey: p.gray400,
  dark: p.gray900,
  text: p.gray900,
  body: p.gray700,
  muted: p.gray500,
  line: p.gray200,
  white: p.white,
  shade: p.black40,
  page: colors.page,
} as const;

export function ActionButton(props: {
  label: string;
  onPress: () => void;
  color?: string;
  outlined?: boolean;
  busy?: boolean;
  small?: boolean;
  testID?: string;
}) {
  const { label, onPress, color = T.accent, outlined, busy, small, testID } = props;
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={label}
      accessibilityState={{ disabled: !!busy, busy: !!busy }}
      disabled={busy}
      onPress={onPress}
      testID={testID}
      style={[
        styles.button,
        small && styles.buttonSmall,
        outlined
          ? { borderColor: color, borderWidth: 1, backgroundColor: T.white }
          : { backgroundColor: color },
        busy && styles.dimmed,
      ]}
    >
      {busy ? (
        <ActivityIndicator accessibilityLabel="En cours" size="small" color={outlined ? color : T.white} />
      ) : (
        <Text style={[styles.buttonText, small && styles.buttonTextSmall, outlined && { color }]}>
          {label}
        </Text>
      )}
    </Pressable>
  );
}

/** A centred sheet on a darkened backdrop; the platform's close request acts as `onClose`. */
export function CenteredSheet(props: {
  title: string;
  onClose: () => void;
  children: ReactNode;
  /** Kept in view below the scrolling content (the form's buttons). */
  footer?: ReactNode;
  maxWidth?: number;
  testID?: string;
}) {
  const { height } = useWindowDimensions();
  return (
    <Dialog visible transparent animationType="none" onRequestClose={props.onClose}>
      <View style={styles.backdrop}>
        <View
          style={[styles.sheet, { maxWidth: props.maxWidth ?? 420, maxHeight: height * 0.7 }]}
          testID={props.testID}
          accessibilityViewIsModal
        >
          <Text accessibilityRole="header" style={styles.sheetTitle}>
            {props.title}
          </Text>
          <ScrollView style={styles.sheetBody} contentContainerStyle={styles.sheetContent}>
            {props.children}
          </ScrollView>
          {props.footer ? <View style={styles.sheetFooter}>{props.footer}</View> : null}
        </View>
      </View>
    </Dialog>
  );
}

export const PLAY_TIME_LABEL = "Temps de jeu prévu (indicatif)";

export function DurationChips(props: { value: number; onChange: (minutes: number) => void }) {
  return (
    <View>
      <Text style={styles.label}>{PLAY_TIME_LABEL}</Text>
      <RadioGroup label={PLAY_TIME_LABEL} style={styles.chips}>
        {PLAY_DURATION_CHOICES.map((minutes) => {
          const chosen = minutes === props.value;
          return (
            <Radio
              key={minutes}
              chosen={chosen}
              onPress={() => props.onChange(minutes)}
              style={[styles.chip, chosen && styles.chipChosen]}
            >
              <Text style={[styles.chipText, chosen && styles.chipTextChosen]}>
                {formatDurationShort(minutes * 60_000)}
              </Text>
            </Radio>
          );
        })}
      </RadioGroup>
    </View>
  );
}

export function Field(
  props: Omit<TextInputProps, "accessibilityLabel"> & { label: string; format?: FieldFormat },
) {
  const { label, style, ...input } = props;
  return (
    <LabelledInput
      label={label}
      styles={styles}
      placeholderTextColor={T.grey}
      {...input}
      inputStyle={[styles.input, props.multiline && styles.multiline, style]}
    />
  );
}

export function LinkButton(props: { label: string; onPress: () => void; color?: string }) {
  return (
    <Pressable accessibilityRole="button" onPress={props.onPress} style={styles.link}>
      <Text style={[styles.linkText, { color: props.color ?? T.muted }]}>{props.label}</Text>
    </Pressable>
  );
}

export const uiStyles = StyleSheet.create({
  label: { fontSize: 13, fontWeight: "600", color: T.body, marginBottom: 6 },
  input: {
    borderWidth: 1,
    borderColor: T.line,
    borderRadius: 8,
    paddingVertical: 9,
    paddingHorizontal: 10,
    fontSize: 15,
    color: T.text,
    backgroundColor: T.white,
  },
  row: { flexDirection: "row", gap: 8, alignItems: "center" },
  actions: { gap: 8, marginTop: 16 },
});

const styles = StyleSheet.create({
  button: {
    borderRadius: 8,
    paddingVertical: 10,
    paddingHorizontal: 14,
    alignItems: "center",
    justifyContent: "center",
    minHeight: 40,
  },
  buttonSmall: { paddingVertical: 6, paddingHorizontal: 10, minHeight: 30 },
  buttonText: { color: T.white, fontWeight: "700", fontSize: 14 },
  buttonTextSmall: { fontSize: 12 },
  dimmed: { opacity: 0.6 },
  backdrop: {
    flex: 1,
    backgroundColor: T.shade,
    alignItems: "center",
    justifyContent: "center",
    padding: 20,
  },
  sheet: { width: "100%", backgroundColor: T.white, borderRadius: 14, overflow: "hidden" },
  sheetTitle: { fontSize: 18, fontWeight: "700", color: T.text, paddingHorizontal: 20, paddingTop: 18 },
  sheetBody: { flexGrow: 0 },
  sheetContent: { padding: 20, paddingTop: 12 },
  sheetFooter: {
    paddingHorizontal: 20,
    paddingVertical: 12,
    gap: 4,
    borderTopWidth: 1,
    borderTopColor: T.line,
  },
  label: uiStyles.label,
  chips: { flexDirection: "row", flexWrap: "wrap", gap: 8, marginBottom: 8 },
  chip: {
    borderWidth: 1,
    borderColor: T.line,
    borderRadius: 16,
    paddingVertical: 6,
    paddingHorizontal: 12,
    backgroundColor: T.white,
  },
  chipChosen: { backgroundColor: T.accent, borderColor: T.accent },
  chipText: { color: T.body, fontWeight: "600" },
  chipTextChosen: { color: T.white },
  field: { marginBottom: 12 },
  input: uiStyles.input,
  multiline: { minHeight: 64, textAlignVertical: "top" },
  link: { paddingVertical: 8, alignItems: "center" },
  linkText: { fontWeight: "600", fontSize: 14 },
});

/**
 * The `failed` of an action of the tables screens: its failure told in an "Erreur" alert with the
 * back-end's text (else `failure`).
 */
export function failedWith(failure: string): (error: unknown) => void {
  return (error) => Alert.alert("Erreur", errorText(error, failure));
}
