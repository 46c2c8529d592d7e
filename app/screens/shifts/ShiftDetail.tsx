import { ActivityIndicator, ScrollView, StyleSheet, Text, View } from "react-native";
import { formatShiftAmount, type Shift } from "@/models/shift";
import {
  methodLabel,
  type ShiftDetailLoad,
  shiftDate,
  shiftDetailFigures,
  shiftHours,
  shiftTime,
} from "@/models/shiftHistory";
import { useServerLoad } from "@/queries/core";
import { shiftSummaryQuery } from "@/queries/shifts";
import { colors } from "@/theme/colors";
import { BackLink } from "./BackLink";
import { VarianceBadge } from "./VarianceBadge";

const BRAND = colors.palette.primary500;
const LOADING: ShiftDetailLoad = { state: "loading" };
const UNKNOWN = "—";

/** One shift laid out: its sales summary, its cash movements, the expected and counted cash. */
export function ShiftDetail({ shift, onClose }: { shift: Shift; onClose: () => void }) {
  // Both answers or neither; an answer arriving after another shift was opened is dropped.
  const detail = useServerLoad(shiftSummaryQuery(shift.id), { initial: null });
  const load: ShiftDetailLoad =
    detail.data !== null
      ? { state: "loaded", stats: detail.data.stats, movements: detail.data.movements }
      : detail.error !== null
        ? { state: "failed" }
        : LOADING;
  const figures = shiftDetailFigures(shift, load);
  const open = shift.status === "OPEN";
  const closed = typeof shift.closingCash === "number";

  return (
    <View style={styles.screen} testID="shift-detail">
      <View style={styles.header}>
        <BackLink onPress={onClose} testID="shift-detail-back" />
        <View style={styles.headerText}>
          <Text accessibilityRole="header" style={styles.title}>
            {shiftDate(shift.openedAt)}
          </Text>
          <Text style={styles.muted}>{shiftHours(shift, "Ouvert depuis ")}</Text>
        </View>
        <View style={[styles.badge, open ? styles.badgeOpen : styles.badgeClosed]}>
          <Text
            style={[styles.badgeText, { color: open ? colors.palette.green600 : colors.palette.gray500 }]}
          >
            {open ? "OUVERT" : "FERMÉ"}
          </Text>
        </View>
      </View>

      {load.state === "loading" ? (
        <ActivityIndicator
          accessibilityLabel="En cours"
          color={BRAND}
          style={styles.centre}
          testID="shift-detail-spinner"
        />
      ) : (
        <ScrollView style={styles.body} contentContainerStyle={styles.bodyContent}>
          {shift.openedBy ? (
            <View style={styles.card}>
              <Line label="Caissier" value={shift.openedBy.fullName} />
              {shift.store?.name ? <Line label="Magasin" value={shift.store.name} muted /> : null}
              {!open ? <Line label="Fermeture" value={shiftTime(shift.closedAt)} muted /> : null}
            </View>
          ) : null}

          {load.state === "loaded" ? (
            <View style={styles.card} testID="shift-detail-sales">
              <Text style={styles.cardTitle}>RÉSUMÉ DES VENTES</Text>
              <Line label="Total ventes" value={formatShiftAmount(load.stats.revenue)} bold />
              <Line label="Nb commandes" value={String(load.stats.count ?? 0)} />
              {Object.entries(load.stats.byPayment ?? {}).map(([method, amount]) => (
                <Line
                  key={method}
                  label={`  › ${methodLabel(method)}`}
                  value={formatShiftAmount(amount)}
                  muted
                />
              ))}
            </View>
          ) : null}

          <View style={styles.card} testID="shift-detail-cash">
            <Text style={styles.cardTitle}>CAISSE</Text>
            <Line label="Fond initial" value={formatShiftAmount(shift.openingCash)} />
            {load.state === "loaded" && load.movements.length > 0 ? (
              <>
                <View style={styles.divider} />
                <Text style={styles.subTitle}>Mouvements</Text>
                {load.movements.map((movement) => {
                  const cashIn = movement.type === "IN";
                  return (
                    <View key={movement.id} style={styles.movement}>
                      <View style={[styles.arrowBadge, cashIn ? styles.inBadge : styles.outBadge]}>
                        <Text style={[styles.arrowText, { color: cashIn ? GAIN : LOSS }]}>
                          {cashIn ? "↓" : "↑"}
                        </Text>
                      </View>
                      <Text style={styles.reason} numberOfLines={1}>
                        {movement.reason}
                      </Text>
                      <Text style={styles.muted}>{shiftTime(movement.createdAt)}</Text>
                      <Text style={[styles.amount, { color: cashIn ? GAIN : LOSS }]}>
                        {`${cashIn ? "+" : "−"}${formatShiftAmount(movement.amount)}`}
                      </Text>
                    </View>
                  );
                })}
                {figures.totalIn > 0 ? (
                  <Line
                    label="Total entrées"
                    value={`+${formatShiftAmount(figures.totalIn)}`}
                    colour={GAIN}
                  />
                ) : null}
                {figures.totalOut > 0 ? (
                  <Line
                    label="Total sorties"
                    value={`−${formatShiftAmount(figures.totalOut)}`}
                    colour={LOSS}
                  />
                ) : null}
              </>
            ) : null}
            <View style={styles.divider} />
            <Line
              label="Espèces attendues"
              value={figures.expected === null ? UNKNOWN : formatShiftAmount(figures.expected)}
              bold
              testID="shift-detail-expected"
            />
            {closed ? (
              <>
                <Line label="Espèces comptées" value={formatShiftAmount(shift.closingCash)} bold />
                <View style={styles.line}>
                  <Text style={styles.label}>Écart de caisse</Text>
                  {figures.difference === null ? (
                    <Text style={styles.value} testID="shift-detail-difference">
                      {UNKNOWN}
                    </Text>
                  ) : (
                    <VarianceBadge difference={figures.difference} testID="shift-detail-difference" />
                  )}
                </View>
              </>
            ) : null}
          </View>
        </ScrollView>
      )}
    </View>
  );
}

const GAIN = colors.palette.green600;
const LOSS = colors.palette.red600;

function Line(props: {
  label: string;
  value: string;
  bold?: boolean;
  muted?: boolean;
  colour?: string;
  testID?: string;
}) {
  const { label, value, bold, muted, colour, testID } = props;
  const tone = [bold && styles.bold, muted && styles.mutedValue, colour ? { color: colour } : null];
  return (
    <View style={styles.line}>
      <Text style={[styles.label, ...tone]}>{label}</Text>
      <Text style={[styles.value, ...tone]} testID={testID}>
        {value}
      </Text>
    </View>
  );
}

const styles = StyleSheet.create({
  screen: { flex: 1, backgroundColor: colors.page },
  header: {
    flexDirection: "row",
    alignItems: "center",
    gap: 12,
    paddingHorizontal: 16,
    paddingVertical: 12,
    backgroundColor: colors.card,
    borderBottomWidth: 1,
    borderBottomColor: colors.line,
  },
  headerText: { flex: 1 },
  title: { fontSize: 18, fontWeight: "700", color: colors.heading },
  muted: { color: colors.muted, fontSize: 13 },
  badge: { borderRadius: 10, paddingHorizontal: 10, paddingVertical: 3 },
  badgeOpen: { backgroundColor: colors.palette.green50 },
  badgeClosed: { backgroundColor: colors.palette.gray100 },
  badgeText: { fontSize: 12, fontWeight: "800" },
  centre: { marginTop: 40 },
  body: { flex: 1 },
  bodyContent: { padding: 16, gap: 12, paddingBottom: 32, maxWidth: 720, width: "100%", alignSelf: "center" },
  card: {
    backgroundColor: colors.card,
    borderRadius: 12,
    padding: 14,
    borderWidth: 1,
    borderColor: colors.line,
    gap: 6,
  },
  cardTitle: { fontSize: 12, fontWeight: "800", color: colors.muted, letterSpacing: 1, marginBottom: 4 },
  subTitle: { fontWeight: "700", color: colors.body },
  line: { flexDirection: "row", justifyContent: "space-between", alignItems: "center", gap: 12 },
  label: { color: colors.body, flexShrink: 1 },
  value: { color: colors.heading, fontWeight: "600" },
  bold: { fontWeight: "800", color: colors.heading },
  mutedValue: { color: colors.muted, fontWeight: "400" },
  divider: { height: 1, backgroundColor: colors.line, marginVertical: 4 },
  movement: { flexDirection: "row", alignItems: "center", gap: 8 },
  arrowBadge: { width: 22, height: 22, borderRadius: 11, alignItems: "center", justifyContent: "center" },
  inBadge: { backgroundColor: colors.palette.green50 },
  outBadge: { backgroundColor: colors.palette.red50 },
  arrowText: { fontWeight: "800" },
  reason: { flex: 1, color: colors.body },
  amount: { fontWeight: "700" },
});
