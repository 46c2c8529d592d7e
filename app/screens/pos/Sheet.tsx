import type { ReactNode } from "react";
import { Pressable, StyleSheet, Text, useWindowDimensions, View } from "react-native";
import { Dialog } from "@/components/Dialog";
import { colors } from "@/theme/colors";

export const POS_COLORS = {
  brand: colors.tint,
  page: colors.page,
  card: colors.card,
  text: colors.heading,
  muted: colors.muted,
  border: colors.line,
  placeholder: colors.faint,
  pale: colors.palette.red50,
  green: colors.palette.leaf600,
  red: colors.palette.red600,
  yellow: colors.palette.yellow600,
} as const;

/**
 * A sheet over the till: a head with its title and "✕", then the content. "✕", the back action and
 * Escape all call `onClose`; a sheet that must not close at that moment passes a guarded one.
 */
export function Sheet(props: {
  title: string;
  subtitle?: string;
  onClose: () => void;
  closeDisabled?: boolean;
  children: ReactNode;
  footer?: ReactNode;
  testID?: string;
}) {
  const { height } = useWindowDimensions();
  return (
    <Dialog visible transparent animationType="none" onRequestClose={props.onClose}>
      <View style={styles.backdrop}>
        <View
          style={[styles.sheet, height > 0 && { maxHeight: Math.max(320, height - 40) }]}
          testID={props.testID}
          accessibilityViewIsModal
        >
          <View style={styles.head}>
            <View style={styles.headText}>
              <Text accessibilityRole="header" style={styles.title} numberOfLines={2}>
                {props.title}
              </Text>
              {props.subtitle ? <Text style={styles.subtitle}>{props.subtitle}</Text> : null}
            </View>
            <Pressable
              accessibilityRole="button"
              accessibilityLabel="Fermer la fenêtre"
              accessibilityState={{ disabled: !!props.closeDisabled }}
              onPress={props.onClose}
              hitSlop={8}
              style={[styles.close, props.closeDisabled && styles.dimmed]}
            >
              <Text style={styles.closeText}>✕</Text>
            </Pressable>
          </View>
          <View style={styles.body}>{props.children}</View>
          {props.footer ? <View style={styles.footer}>{props.footer}</View> : null}
        </View>
      </View>
    </Dialog>
  );
}

/** The full-width button at the foot of a sheet. */
export function SheetButton(props: {
  label: ReactNode;
  /** The button's name while its label is a spinner. */
  name?: string;
  onPress: () => void;
  color?: string;
  disabled?: boolean;
  testID?: string;
}) {
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={props.name}
      accessibilityState={{ disabled: !!props.disabled, busy: !!props.disabled }}
      disabled={props.disabled}
      onPress={props.onPress}
      testID={props.testID}
      style={[
        styles.button,
        { backgroundColor: props.color ?? POS_COLORS.brand },
        props.disabled && styles.dimmed,
      ]}
    >
      {typeof props.label === "string" ? <Text style={styles.buttonText}>{props.label}</Text> : props.label}
    </Pressable>
  );
}

export const sheetStyles = StyleSheet.create({
  sectionTitle: {
    fontSize: 12,
    fontWeight: "600",
    color: POS_COLORS.muted,
    textTransform: "uppercase",
    letterSpacing: 0.5,
    marginTop: 16,
    marginBottom: 8,
  },
  input: {
    borderWidth: 1,
    borderColor: POS_COLORS.border,
    borderRadius: 10,
    paddingVertical: 10,
    paddingHorizontal: 12,
    fontSize: 15,
    color: POS_COLORS.text,
    backgroundColor: POS_COLORS.card,
  },
  buttonText: { color: colors.onTint, fontSize: 16, fontWeight: "700" },
});

const styles = StyleSheet.create({
  backdrop: {
    flex: 1,
    backgroundColor: colors.palette.ink45,
    alignItems: "center",
    justifyContent: "center",
    padding: 20,
  },
  sheet: {
    width: "100%",
    maxWidth: 560,
    backgroundColor: POS_COLORS.card,
    borderRadius: 16,
    overflow: "hidden",
  },
  head: {
    flexDirection: "row",
    alignItems: "center",
    paddingHorizontal: 20,
    paddingVertical: 14,
    borderBottomWidth: 1,
    borderBottomColor: POS_COLORS.border,
  },
  headText: { flex: 1 },
  title: { fontSize: 18, fontWeight: "700", color: POS_COLORS.text },
  subtitle: { fontSize: 15, fontWeight: "700", color: POS_COLORS.brand, marginTop: 2 },
  close: { paddingHorizontal: 8, paddingVertical: 4 },
  closeText: { fontSize: 20, color: POS_COLORS.muted },
  body: { flexShrink: 1 },
  footer: { padding: 16, borderTopWidth: 1, borderTopColor: POS_COLORS.border },
  button: { borderRadius: 12, paddingVertical: 14, alignItems: "center", justifyContent: "center" },
  buttonText: { color: colors.onTint, fontSize: 16, fontWeight: "700" },
  dimmed: { opacity: 0.5 },
});
