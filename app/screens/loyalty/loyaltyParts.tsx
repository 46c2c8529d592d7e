import { Image, Pressable, StyleSheet, Text, View } from "react-native";
import { meterProps } from "@/components/a11y";
import { StepperKeys } from "@/components/StepperKeys";
import type { LoyaltyCard } from "@/models/loyalty";
import { colors } from "@/theme/colors";
import { cardHolderLines, cardThreshold, isGiftDue, progressPercent } from "./loyaltyRules";

export const LOYALTY_COLORS = {
  tint: colors.tint,
  tintLight: colors.palette.primary100,
  amber: colors.palette.amber600,
  amberText: colors.palette.amber800,
  amberBackground: colors.palette.amber100,
  orange: colors.palette.amber500,
  red: colors.palette.red600,
  green: colors.palette.leaf600,
  blue: colors.palette.blue600,
  grey: colors.palette.gray500,
} as const;

/** A button that shows `busyLabel` and ignores presses while its request runs. */
export function ActionButton(props: {
  label: string;
  onPress: () => void;
  busy?: boolean;
  busyLabel?: string;
  disabled?: boolean;
  colour?: string;
  outline?: boolean;
  small?: boolean;
  testID?: string;
  flex?: boolean;
}) {
  const blocked = !!props.busy || !!props.disabled;
  const colour = props.colour ?? LOYALTY_COLORS.tint;
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityState={{ disabled: blocked, busy: !!props.busy }}
      disabled={blocked}
      onPress={props.onPress}
      testID={props.testID}
      style={[
        styles.button,
        props.small && styles.small,
        props.flex && styles.flex,
        props.outline
          ? { borderColor: colour, borderWidth: 1, backgroundColor: colors.card }
          : { backgroundColor: colour },
        blocked && styles.dimmed,
      ]}
    >
      <Text style={[styles.buttonText, props.small && styles.smallText, props.outline && { color: colour }]}>
        {props.busy && props.busyLabel ? props.busyLabel : props.label}
      </Text>
    </Pressable>
  );
}

/** A rounded bar 8 high, filled in the tint colour up to the count's share of the threshold. */
export function StampProgressBar(props: { count: number; threshold: number }) {
  return (
    <View
      style={styles.bar}
      {...meterProps("Achats", props.count, props.threshold, `${props.count} / ${props.threshold} achats`)}
    >
      <View style={[styles.barFill, { width: `${progressPercent(props.count, props.threshold)}%` }]} />
    </View>
  );
}

/** The card chosen in the purchase tab. */
export function CardSummary(props: { card: LoyaltyCard; k: number }) {
  const { card } = props;
  const threshold = cardThreshold(card, props.k);
  const count = card.currentStampCount ?? 0;
  const due = isGiftDue(card, props.k);
  const holder = cardHolderLines(card);
  return (
    <View style={styles.summary} testID="card-summary">
      <View style={styles.summaryHead}>
        <View style={styles.flex}>
          <Text style={styles.code}>{card.cardCode}</Text>
          <Text style={styles.name}>{holder.name}</Text>
          {holder.phone ? <Text style={styles.phone}>{holder.phone}</Text> : null}
        </View>
        {card.qrCodeImageUrl ? <Image source={{ uri: card.qrCodeImageUrl }} style={styles.qr} /> : null}
      </View>
      <StampProgressBar count={count} threshold={threshold} />
      {due ? (
        <Text style={styles.gift}>{`🎁 Cadeau disponible ! (${count}/${threshold})`}</Text>
      ) : (
        <Text style={styles.count}>{`${count} / ${threshold} achats`}</Text>
      )}
    </View>
  );
}

/** "−", the number, "+", kept between 1 and `max`. */
export function PointsStepper(props: { value: number; max: number; onChange: (value: number) => void }) {
  const clamp = (n: number) => Math.min(Math.max(1, n), Math.max(1, props.max));
  const value = clamp(props.value);
  return (
    <StepperKeys
      value={value}
      onChange={(next) => props.onChange(clamp(next))}
      testID="points-value"
      styles={styles}
    />
  );
}

export const loyaltyStyles = StyleSheet.create({
  section: {
    backgroundColor: colors.card,
    borderRadius: 14,
    padding: 18,
    gap: 12,
    borderWidth: 1,
    borderColor: colors.line,
  },
  sectionTitle: { fontSize: 17, fontWeight: "700", color: colors.heading },
  sectionLead: { fontSize: 14, color: colors.muted },
  label: { fontSize: 14, fontWeight: "600", color: colors.body },
  row: { flexDirection: "row", gap: 10, alignItems: "center" },
  hint: { fontSize: 13, color: colors.muted },
  field: { gap: 6 },
  error: { fontSize: 13, color: colors.error },
});

const styles = StyleSheet.create({
  button: {
    borderRadius: 10,
    paddingVertical: 13,
    paddingHorizontal: 16,
    alignItems: "center",
    justifyContent: "center",
  },
  small: { paddingVertical: 8, paddingHorizontal: 12 },
  flex: { flex: 1 },
  dimmed: { opacity: 0.5 },
  buttonText: { color: colors.onTint, fontSize: 15, fontWeight: "700" },
  smallText: { fontSize: 13 },
  bar: { height: 8, borderRadius: 4, backgroundColor: colors.line, overflow: "hidden" },
  barFill: { height: 8, borderRadius: 4, backgroundColor: LOYALTY_COLORS.tint },
  summary: { borderRadius: 12, backgroundColor: colors.page, padding: 14, gap: 8 },
  summaryHead: { flexDirection: "row", gap: 12, alignItems: "center" },
  code: { fontSize: 17, fontWeight: "700", color: colors.heading },
  name: { fontSize: 15, color: colors.body },
  phone: { fontSize: 13, color: colors.muted },
  qr: { width: 80, height: 80 },
  gift: { fontSize: 15, fontWeight: "700", color: LOYALTY_COLORS.amber },
  count: { fontSize: 14, color: colors.body },
  stepper: { flexDirection: "row", alignItems: "center", gap: 16 },
  stepKey: {
    width: 38,
    height: 38,
    borderRadius: 19,
    backgroundColor: colors.palette.gray100,
    alignItems: "center",
    justifyContent: "center",
  },
  stepKeyText: { fontSize: 20, fontWeight: "700", color: colors.heading },
  points: { fontSize: 20, fontWeight: "700", minWidth: 32, textAlign: "center", color: colors.heading },
});
