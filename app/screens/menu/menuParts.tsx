/** The building blocks of the menu editor: fields, action buttons, switches, chips and the sheet. */
import type { ReactNode } from "react";
import {
  ActivityIndicator,
  Image,
  type KeyboardTypeOptions,
  Pressable,
  ScrollView,
  StyleSheet,
  Switch,
  Text,
  useWindowDimensions,
  View,
} from "react-native";
import { Dialog } from "@/components/Dialog";
import { FieldInput } from "@/components/FieldInput";
import { useChoiceProps } from "@/components/RadioGroup";
import type { Binding, Live } from "@/hooks";
import { errorText, useLiveAction, type WriteKey } from "@/queries/core";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";
import { FAILED } from "./menuActions";

export const MENU_RED = colors.palette.primary500;

export function MenuField(props: {
  label: string;
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  keyboardType?: KeyboardTypeOptions;
  autoCapitalize?: "none" | "sentences";
  multiline?: boolean;
  testID?: string;
}) {
  return (
    <View style={styles.field}>
      <Text style={styles.label}>{props.label}</Text>
      <FieldInput
        accessibilityLabel={props.label}
        testID={props.testID}
        value={props.value}
        onChangeText={props.onChange}
        placeholder={props.placeholder}
        placeholderTextColor={colors.palette.gray400}
        keyboardType={props.keyboardType}
        autoCapitalize={props.autoCapitalize}
        multiline={props.multiline}
        style={[styles.input, props.multiline && styles.multiline]}
      />
    </View>
  );
}

export type ButtonKind = "filled" | "outline" | "danger";

export interface Confirmation {
  title: string;
  message: string;
  confirmText?: string;
}

/**
 * A button that runs one request for what `on` binds it to (a box, a sheet, a row): presses while it
 * runs are ignored and it shows a spinner, on every opening of its box while the write of `writeKey`
 * runs (a box closed and opened again, a form folded and unfolded). The action is given whether its box is still the one on
 * screen; a failure while it is shows the brand's alert, and once it has gone the binding's refusal.
 * With a confirmation, the press asks first and the request runs only on "Supprimer".
 */
export function ActionButton(props: {
  label: string;
  action: (live: Live) => Promise<unknown>;
  on: Binding;
  /** What the button writes to, and how (`["item", id, "save"]`). */
  writeKey: WriteKey;
  kind?: ButtonKind;
  confirm?: Confirmation;
  disabled?: boolean;
  small?: boolean;
  testID?: string;
}) {
  // The action of the press is the one run: what it sends is what the form held then.
  type Press = (live: Live) => Promise<unknown>;
  const { run, busy } = useLiveAction((live: Live, action: Press) => action(live), props.on, {
    key: props.writeKey,
    failed: (thrown) => Alert.alert(brandName(), errorText(thrown, FAILED)),
  });
  const off = busy || !!props.disabled;
  const onPress = () => {
    if (off) return;
    const confirm = props.confirm;
    const action = props.action;
    if (!confirm) {
      void run(action);
      return;
    }
    Alert.alert(confirm.title, confirm.message, [
      { text: "Annuler", style: "cancel" },
      { text: confirm.confirmText ?? "Supprimer", style: "destructive", onPress: () => void run(action) },
    ]);
  };
  return (
    <PlainButton
      label={props.label}
      onPress={onPress}
      kind={props.kind}
      busy={busy}
      disabled={off}
      small={props.small}
      testID={props.testID}
    />
  );
}

export function PlainButton(props: {
  label: string;
  /** What it is heard as when its label alone does not say what it acts on ("Modifier Sucre"). */
  name?: string;
  onPress: () => void;
  kind?: ButtonKind;
  busy?: boolean;
  disabled?: boolean;
  small?: boolean;
  testID?: string;
}) {
  const kind = props.kind ?? "outline";
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={props.name ?? props.label}
      accessibilityState={{ disabled: !!props.disabled, busy: !!props.busy }}
      disabled={props.disabled}
      onPress={props.onPress}
      testID={props.testID}
      style={[
        styles.button,
        props.small && styles.buttonSmall,
        kind === "filled" && styles.filled,
        kind === "danger" && styles.danger,
        props.disabled && styles.off,
      ]}
    >
      {props.busy ? (
        <ActivityIndicator
          accessibilityLabel="En cours"
          size="small"
          color={kind === "filled" ? colors.palette.white : MENU_RED}
        />
      ) : (
        <Text
          style={[
            styles.buttonText,
            props.small && styles.buttonTextSmall,
            kind === "filled" && styles.filledText,
            kind === "danger" && styles.dangerText,
          ]}
        >
          {props.label}
        </Text>
      )}
    </Pressable>
  );
}

export function MenuSwitch(props: {
  label: string;
  value: boolean;
  onChange: (next: boolean) => void;
  disabled?: boolean;
  labelColor?: string;
  testID?: string;
}) {
  return (
    <View style={styles.switchRow}>
      <Text style={[styles.switchLabel, props.labelColor ? { color: props.labelColor } : null]}>
        {props.label}
      </Text>
      <Switch
        accessibilityLabel={props.label}
        testID={props.testID}
        value={props.value}
        disabled={props.disabled}
        onValueChange={props.onChange}
        trackColor={{ false: colors.palette.gray300, true: MENU_RED }}
        thumbColor={colors.palette.white}
      />
    </View>
  );
}

export function Chip(props: { label: string; on: boolean; onPress: () => void; testID?: string }) {
  const option = useChoiceProps();
  return (
    <Pressable
      {...option(props.on)}
      onPress={props.onPress}
      testID={props.testID}
      style={[styles.chip, props.on && styles.chipOn]}
    >
      <Text style={[styles.chipText, props.on && styles.chipTextOn]}>{props.label}</Text>
    </Pressable>
  );
}

export function Thumb({ uri, size = 52 }: { uri?: string | null; size?: number }) {
  if (!uri) return <View style={[styles.thumb, styles.pale, { width: size, height: size }]} />;
  return (
    <Image
      source={{ uri }}
      accessibilityIgnoresInvertColors
      style={[styles.thumb, { width: size, height: size }]}
      resizeMode="cover"
    />
  );
}

export function Box({ title, children, testID }: { title?: string; children: ReactNode; testID?: string }) {
  return (
    <View style={styles.box} testID={testID}>
      {title ? <Text style={styles.boxTitle}>{title}</Text> : null}
      {children}
    </View>
  );
}

/** A sheet over the editor: a head with the title and "✕", then a scrolling body. */
export function MenuSheet(props: {
  title: string;
  onClose: () => void;
  children: ReactNode;
  testID?: string;
}) {
  const { height } = useWindowDimensions();
  return (
    <Dialog visible transparent animationType="slide" onRequestClose={props.onClose}>
      <View style={styles.backdrop}>
        <View
          style={[styles.sheet, height > 0 && { maxHeight: height - 32 }]}
          testID={props.testID}
          accessibilityViewIsModal
        >
          <View style={styles.sheetHead}>
            <Text accessibilityRole="header" style={styles.sheetTitle} numberOfLines={1}>
              {props.title}
            </Text>
            <Pressable
              accessibilityRole="button"
              accessibilityLabel="Fermer"
              onPress={props.onClose}
              hitSlop={8}
            >
              <Text style={styles.close}>✕</Text>
            </Pressable>
          </View>
          <ScrollView contentContainerStyle={styles.sheetBody}>{props.children}</ScrollView>
        </View>
      </View>
    </Dialog>
  );
}

export const menuStyles = StyleSheet.create({
  row: { flexDirection: "row", alignItems: "center", gap: 8, flexWrap: "wrap" },
  spread: { flexDirection: "row", alignItems: "center", justifyContent: "space-between", gap: 8 },
  grow: { flex: 1, minWidth: 0 },
  name: { fontSize: 15, fontWeight: "700", color: colors.palette.gray900 },
  dimmed: { opacity: 0.5 },
  small: { fontSize: 12, color: colors.palette.gray500 },
  caps: { fontSize: 11, color: colors.palette.gray500, textTransform: "uppercase", letterSpacing: 0.5 },
  unavailable: { fontSize: 12, color: colors.palette.red600, fontWeight: "600" },
  sectionTitle: { fontSize: 15, fontWeight: "700", color: colors.palette.gray900, marginTop: 4 },
  hint: { fontSize: 13, color: colors.palette.gray500 },
  empty: { color: colors.palette.gray500, textAlign: "center", paddingVertical: 24 },
  card: {
    backgroundColor: colors.palette.white,
    borderRadius: 12,
    borderWidth: 1,
    borderColor: colors.palette.gray200,
    padding: 12,
    gap: 8,
  },
});

const styles = StyleSheet.create({
  field: { gap: 4 },
  label: { fontSize: 13, fontWeight: "600", color: colors.palette.gray700 },
  input: {
    borderWidth: 1,
    borderColor: colors.palette.gray300,
    borderRadius: 8,
    paddingHorizontal: 12,
    paddingVertical: 9,
    fontSize: 15,
    color: colors.palette.gray900,
    backgroundColor: colors.palette.white,
  },
  multiline: { minHeight: 64, textAlignVertical: "top" },
  button: {
    borderWidth: 1,
    borderColor: colors.palette.gray300,
    borderRadius: 8,
    paddingHorizontal: 14,
    paddingVertical: 10,
    alignItems: "center",
    justifyContent: "center",
    backgroundColor: colors.palette.white,
    minHeight: 40,
  },
  buttonSmall: { paddingHorizontal: 10, paddingVertical: 6, minHeight: 32 },
  filled: { backgroundColor: MENU_RED, borderColor: MENU_RED },
  danger: { borderColor: colors.palette.red200 },
  off: { opacity: 0.5 },
  buttonText: { fontSize: 14, fontWeight: "600", color: colors.palette.gray700 },
  buttonTextSmall: { fontSize: 13 },
  filledText: { color: colors.palette.white, fontWeight: "700" },
  dangerText: { color: MENU_RED },
  switchRow: { flexDirection: "row", alignItems: "center", justifyContent: "space-between", gap: 12 },
  switchLabel: { flex: 1, fontSize: 14, color: colors.palette.gray900 },
  chip: {
    borderWidth: 1,
    borderColor: colors.palette.gray300,
    borderRadius: 999,
    paddingHorizontal: 14,
    paddingVertical: 7,
    backgroundColor: colors.palette.white,
  },
  chipOn: { backgroundColor: MENU_RED, borderColor: MENU_RED },
  chipText: { fontSize: 14, color: colors.palette.gray700 },
  chipTextOn: { color: colors.palette.white, fontWeight: "700" },
  thumb: { borderRadius: 8, overflow: "hidden" },
  pale: { backgroundColor: colors.palette.red100 },
  box: {
    backgroundColor: colors.palette.white,
    borderRadius: 12,
    borderWidth: 1,
    borderColor: colors.palette.gray200,
    padding: 14,
    gap: 10,
  },
  boxTitle: { fontSize: 16, fontWeight: "700", color: colors.palette.gray900 },
  backdrop: {
    flex: 1,
    backgroundColor: colors.palette.ink45,
    alignItems: "center",
    justifyContent: "flex-end",
    paddingTop: 16,
  },
  sheet: {
    width: "100%",
    maxWidth: 760,
    backgroundColor: colors.palette.gray50,
    borderTopLeftRadius: 16,
    borderTopRightRadius: 16,
    overflow: "hidden",
    flexShrink: 1,
  },
  sheetHead: {
    flexDirection: "row",
    alignItems: "center",
    justifyContent: "space-between",
    paddingHorizontal: 20,
    paddingVertical: 14,
    borderBottomWidth: 1,
    borderBottomColor: colors.palette.gray200,
    backgroundColor: colors.palette.white,
  },
  sheetTitle: { flex: 1, fontSize: 18, fontWeight: "700", color: colors.palette.gray900 },
  close: { fontSize: 20, color: colors.palette.gray500, paddingHorizontal: 4 },
  sheetBody: { padding: 16, gap: 14 },
});
