import { useRef } from "react";
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { ShiftAmountField } from "@/components/ShiftAmountField";
import { $tillHeader } from "@/components/tillHeader";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { useBinding } from "@/hooks/useBinding";
import { useShiftLetGo } from "@/hooks/useShiftLetGo";
import { CASH_MOVEMENT_LABELS } from "@/i18n/labels";
import {
  type CashMovement,
  expectedCash,
  formatDifference,
  formatShiftAmount,
  readAmount,
  type ShiftStats,
} from "@/models/shift";
import { errorText, useAction, useIntent, useServerLoad } from "@/queries/core";
import { recordOfAnswer } from "@/queries/orders";
import { shiftSummaryQuery, shiftWrites } from "@/queries/shifts";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { useDraft, useDraftValue } from "@/utils/formDraft";

export interface ShiftCloseScreenProps {
  /** Called after a successful close. */
  onShiftClosed: () => void;
  /** "← Retour": back to the till, nothing changed. */
  onCancel: () => void;
}

const MINUS = "\u2212";
export const SUMMARY_LOAD_ERROR = "Impossible de charger le résumé";

interface ShiftSummary {
  stats: ShiftStats;
  movements: CashMovement[];
}

const NO_MOVEMENTS: CashMovement[] = [];
const timeFormat = new Intl.DateTimeFormat("fr-FR", { hour: "2-digit", minute: "2-digit" });

function timeOfDay(iso: string): string {
  const date = new Date(iso);
  return Number.isNaN(date.getTime()) ? "" : timeFormat.format(date);
}

function sumOf(movements: readonly CashMovement[], type: CashMovement["type"]): number {
  return movements.filter((m) => m.type === type).reduce((sum, m) => sum + m.amount, 0);
}

function Row({ label, value, muted }: { label: string; value: string; muted?: boolean }) {
  return (
    <View style={styles.row}>
      <Text style={[styles.rowLabel, muted && styles.muted]}>{label}</Text>
      <Text style={[styles.rowValue, muted && styles.muted]}>{value}</Text>
    </View>
  );
}

/** End of service: the drawer is counted and the shift closed; the back-end works out the difference. */
export function ShiftCloseScreen({ onShiftClosed, onCancel }: ShiftCloseScreenProps) {
  const { activeShift, setActiveShift } = usePos();
  const letShiftGo = useShiftLetGo();
  const { currentUser } = useAuth();
  const isAdmin = currentUser?.role === "ADMIN";
  // The cash counted as typed is kept in the session's store under its shift: the screen left and
  // come back to while the shift closes shows it.
  const countedDraft = useDraft(["shift", activeShift?.id ?? "none", "close"], { counted: "" });
  const countedText = useDraftValue(countedDraft, (form) => form.counted);
  const setCountedText = (counted: string) => countedDraft.set({ counted });

  // Both figures of the active shift, asked together; a failure shows neither and offers a retry.
  const shiftId = activeShift?.id;
  const summary = useServerLoad<ShiftSummary | null>(shiftSummaryQuery(shiftId ?? ""), {
    initial: null,
    enabled: !!shiftId,
    fallbackError: SUMMARY_LOAD_ERROR,
  });
  const stats = summary.data?.stats ?? null;
  const movements = summary.data?.movements ?? NO_MOVEMENTS;

  const sumIn = sumOf(movements, "IN");
  const sumOut = sumOf(movements, "OUT");
  const expected = stats ? expectedCash(activeShift?.openingCash ?? 0, stats, movements) : null;
  const counted = readAmount(countedText);
  const runningDifference =
    expected !== null && countedText.trim() !== "" && counted.ok ? counted.value - expected : null;

  // The shift closed is the till's: its outcome is told even once the screen has gone.
  const closingScreen = useBinding("shift-close", "Fermeture de la caisse refusée");
  // The closing of the shift is one intent, kept in the session's store: after a lost answer the
  // next press learns that it was recorded, and the till lets the shift go as closed.
  const closedShift = useRef<Awaited<ReturnType<typeof shiftWrites.close>> | null>(null);
  const closeIntent = useIntent(["shift", shiftId ?? "none", "close"], {
    recorded: (answer) => {
      closedShift.current = recordOfAnswer(answer) as Awaited<ReturnType<typeof shiftWrites.close>>;
    },
  });
  const closing = useAction(
    async (shiftToClose: string, amount: number) => {
      let closed: Awaited<ReturnType<typeof shiftWrites.close>> | undefined;
      try {
        closed = await closeIntent.send([shiftToClose, amount], (key) =>
          shiftWrites.close(shiftToClose, amount, key),
        );
        // Recorded by the attempt whose answer was lost: what it answered then.
        if (!closed) closed = closedShift.current ?? undefined;
      } catch (error) {
        // Closed elsewhere (or no longer known): the till lets it go instead of refusing forever,
        // and the shift's own alert tells why.
        if (!letShiftGo(errorText(error, ""), shiftToClose)) throw error;
        onShiftClosed();
        return;
      }
      countedDraft.reset();
      setActiveShift(null);
      const variance = Number(closed?.cashVariance ?? 0) || 0;
      Alert.alert(
        "Caisse fermée",
        isAdmin
          ? `Écart de caisse : ${formatShiftAmount(variance)}${variance === 0 ? " ✓" : ""}`
          : "La caisse a été fermée avec succès.",
      );
      onShiftClosed();
    },
    closingScreen,
    {
      key: ["shift", shiftId ?? "none", "close"],
      failed: (error) => Alert.alert("Erreur", errorText(error, "Impossible de fermer la caisse")),
    },
  );

  const requestClose = () => {
    if (!activeShift || closing.busy) return;
    const reading = readAmount(countedText);
    if (!reading.ok) {
      Alert.alert("Erreur", reading.error);
      return;
    }
    const shiftToClose = activeShift.id;
    Alert.alert("Fermer la caisse ?", `Montant compté : ${formatShiftAmount(reading.value)}`, [
      { text: "Annuler", style: "cancel" },
      {
        text: "Confirmer",
        style: "destructive",
        onPress: () => void closing.run(shiftToClose, reading.value),
      },
    ]);
  };

  const closeDisabled = closing.busy || countedText === "";
  const submitCount = () => {
    if (!closeDisabled) requestClose();
  };

  return (
    <View style={styles.page}>
      <View style={styles.header}>
        <Pressable accessibilityRole="button" onPress={onCancel} hitSlop={8}>
          <Text style={styles.back}>← Retour</Text>
        </Pressable>
        <Text accessibilityRole="header" style={styles.title}>
          Fermeture de caisse
        </Text>
      </View>
      {summary.loading ? (
        <View style={styles.loading}>
          <ActivityIndicator accessibilityLabel="En cours" size="large" color={colors.tint} />
        </View>
      ) : (
        <ScrollView contentContainerStyle={styles.content}>
          {summary.error !== null ? (
            <View style={styles.card}>
              <Text style={styles.cardTitle}>{SUMMARY_LOAD_ERROR}</Text>
              <Pressable accessibilityRole="button" onPress={summary.reload} style={styles.retry}>
                <Text style={styles.retryText}>Réessayer</Text>
              </Pressable>
            </View>
          ) : null}
          {stats ? (
            <View style={styles.card}>
              <Text style={styles.cardTitle}>Résumé du service</Text>
              <Row label="Ventes totales" value={formatShiftAmount(stats.revenue)} />
              <Row label="Nb commandes" value={String(stats.count ?? 0)} />
              {Object.entries(stats.byPayment ?? {}).map(([method, amount]) => (
                <Row key={method} label={`  › ${method}`} value={formatShiftAmount(amount)} muted />
              ))}
            </View>
          ) : null}
          {summary.error === null ? (
            <View style={styles.card}>
              <Text style={styles.cardTitle}>Mouvements de caisse</Text>
              {isAdmin ? (
                <Row label="Fond initial" value={formatShiftAmount(activeShift?.openingCash ?? 0)} />
              ) : null}
              {movements.length === 0 ? (
                <Text style={styles.empty}>Aucun mouvement enregistré</Text>
              ) : (
                movements.map((movement) => {
                  const isIn = movement.type === "IN";
                  return (
                    <View key={movement.id} style={styles.movement}>
                      <View style={[styles.badge, isIn ? styles.badgeIn : styles.badgeOut]}>
                        <Text style={[styles.badgeText, isIn ? styles.inText : styles.outText]}>
                          {CASH_MOVEMENT_LABELS[movement.type]}
                        </Text>
                      </View>
                      <View style={styles.movementBody}>
                        <Text style={styles.reason}>{movement.reason}</Text>
                        <Text style={styles.muted}>{timeOfDay(movement.createdAt)}</Text>
                      </View>
                      <Text style={[styles.movementAmount, isIn ? styles.inText : styles.outText]}>
                        {`${isIn ? "+" : MINUS}${formatShiftAmount(movement.amount)}`}
                      </Text>
                    </View>
                  );
                })
              )}
              {isAdmin && movements.length > 0 && sumIn > 0 ? (
                <Row label="Total entrées" value={`+${formatShiftAmount(sumIn)}`} />
              ) : null}
              {isAdmin && movements.length > 0 && sumOut > 0 ? (
                <Row label="Total sorties" value={`${MINUS}${formatShiftAmount(sumOut)}`} />
              ) : null}
              {isAdmin && expected !== null ? (
                <Row label="Espèces attendues" value={formatShiftAmount(expected)} />
              ) : null}
            </View>
          ) : null}
          <View style={styles.card}>
            <ShiftAmountField
              label="Espèces comptées (Ar)"
              value={countedText}
              onChangeText={setCountedText}
              onSubmitEditing={submitCount}
              autoFocus
            />
            {isAdmin && runningDifference !== null ? (
              <View style={[styles.diff, runningDifference === 0 ? styles.diffZero : styles.diffOff]}>
                <Text
                  style={[
                    styles.diffText,
                    runningDifference === 0 ? styles.diffZeroText : styles.diffOffText,
                  ]}
                >
                  {`Écart : ${formatDifference(runningDifference)}`}
                </Text>
              </View>
            ) : null}
          </View>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel="Fermer la caisse"
            accessibilityState={{ disabled: closeDisabled, busy: closing.busy }}
            disabled={closeDisabled}
            onPress={requestClose}
            style={[styles.closeButton, closeDisabled && styles.disabled]}
          >
            {closing.busy ? (
              <ActivityIndicator accessibilityLabel="En cours" color={colors.onTint} />
            ) : (
              <Text style={styles.closeText}>Fermer la caisse</Text>
            )}
          </Pressable>
        </ScrollView>
      )}
    </View>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: colors.page },
  loading: { flex: 1, alignItems: "center", justifyContent: "center" },
  header: { ...$tillHeader, gap: 16 },
  back: { fontSize: 15, color: colors.tint, fontWeight: "600" },
  title: { fontSize: 18, fontWeight: "700", color: colors.heading },
  content: { padding: 16, gap: 14, maxWidth: 640, width: "100%", alignSelf: "center" },
  card: {
    backgroundColor: colors.card,
    borderRadius: 14,
    padding: 16,
    gap: 8,
    borderWidth: 1,
    borderColor: colors.line,
  },
  cardTitle: { fontSize: 16, fontWeight: "700", color: colors.heading, marginBottom: 4 },
  row: { flexDirection: "row", justifyContent: "space-between", gap: 12 },
  rowLabel: { fontSize: 14, color: colors.body },
  rowValue: { fontSize: 14, fontWeight: "600", color: colors.heading },
  muted: { color: colors.muted, fontSize: 13 },
  empty: { fontSize: 14, color: colors.muted },
  movement: { flexDirection: "row", alignItems: "center", gap: 10 },
  movementBody: { flex: 1 },
  reason: { fontSize: 14, color: colors.heading },
  movementAmount: { fontSize: 14, fontWeight: "700" },
  badge: { borderRadius: 8, paddingHorizontal: 8, paddingVertical: 3 },
  badgeIn: { backgroundColor: colors.gainBackground },
  badgeOut: { backgroundColor: colors.lossBackground },
  badgeText: { fontSize: 12, fontWeight: "700" },
  inText: { color: colors.gain },
  outText: { color: colors.loss },
  diff: { alignSelf: "flex-start", borderRadius: 8, paddingHorizontal: 10, paddingVertical: 4 },
  diffZero: { backgroundColor: colors.balancedBackground },
  diffOff: { backgroundColor: colors.unbalancedBackground },
  diffText: { fontSize: 14, fontWeight: "700" },
  diffZeroText: { color: colors.balanced },
  diffOffText: { color: colors.unbalanced },
  closeButton: {
    minHeight: 52,
    borderRadius: 12,
    backgroundColor: colors.unbalanced,
    alignItems: "center",
    justifyContent: "center",
  },
  disabled: { opacity: 0.5 },
  retry: {
    alignSelf: "flex-start",
    borderRadius: 8,
    borderWidth: 1,
    borderColor: colors.tint,
    paddingHorizontal: 14,
    paddingVertical: 8,
  },
  retryText: { color: colors.tint, fontWeight: "700", fontSize: 14 },
  closeText: { color: colors.onTint, fontSize: 16, fontWeight: "700" },
});
