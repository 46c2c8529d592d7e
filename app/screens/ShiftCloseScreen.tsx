import { useEffect, useState } from "react";
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { CASH_MOVEMENT_LABELS } from "@/i18n/labels";
import { errorText } from "@/services/api/api";
import {
  type CashMovement,
  closeShift,
  expectedCash,
  formatDifference,
  formatShiftAmount,
  getShiftStats,
  listShiftMovements,
  readAmount,
  type ShiftStats,
} from "@/services/api/shiftService";
import { Alert } from "@/utils/Alert";
import { ShiftAmountField } from "./shiftFields";

export interface ShiftCloseScreenProps {
  /** Called after a successful close. */
  onShiftClosed: () => void;
  /** "← Retour": back to the till, nothing changed. */
  onCancel: () => void;
}

const MINUS = "\u2212";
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
  const { currentUser } = useAuth();
  const isAdmin = currentUser?.role === "ADMIN";
  const [countedText, setCountedText] = useState("");
  const [stats, setStats] = useState<ShiftStats | null>(null);
  const [movements, setMovements] = useState<CashMovement[]>([]);
  const [loading, setLoading] = useState(true);
  const [closing, setClosing] = useState(false);

  const shiftId = activeShift?.id;
  useEffect(() => {
    if (!shiftId) {
      setLoading(false);
      return;
    }
    let current = true;
    setLoading(true);
    Promise.all([getShiftStats(shiftId), listShiftMovements(shiftId)])
      .then(
        ([loadedStats, loadedMovements]) => {
          if (!current) return;
          setStats(loadedStats);
          setMovements(loadedMovements);
        },
        () => {
          if (!current) return;
          setStats(null);
          setMovements([]);
        },
      )
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [shiftId]);

  const sumIn = sumOf(movements, "IN");
  const sumOut = sumOf(movements, "OUT");
  const expected = stats ? expectedCash(activeShift?.openingCash ?? 0, stats, movements) : null;
  const counted = readAmount(countedText);
  const runningDifference =
    expected !== null && countedText.trim() !== "" && counted.ok ? counted.value - expected : null;

  const doClose = async (shiftToClose: string, amount: number) => {
    setClosing(true);
    try {
      const closed = await closeShift(shiftToClose, amount);
      setActiveShift(null);
      const variance = Number(closed?.cashVariance ?? 0) || 0;
      Alert.alert(
        "Caisse fermée",
        isAdmin
          ? `Écart de caisse : ${formatShiftAmount(variance)}${variance === 0 ? " ✓" : ""}`
          : "La caisse a été fermée avec succès.",
      );
      onShiftClosed();
    } catch (error) {
      Alert.alert("Erreur", errorText(error, "Impossible de fermer la caisse"));
    } finally {
      setClosing(false);
    }
  };

  const requestClose = () => {
    if (!activeShift || closing) return;
    const reading = readAmount(countedText);
    if (!reading.ok) {
      Alert.alert("Erreur", reading.error);
      return;
    }
    const shiftToClose = activeShift.id;
    Alert.alert("Fermer la caisse ?", `Montant compté : ${formatShiftAmount(reading.value)}`, [
      { text: "Annuler", style: "cancel" },
      { text: "Confirmer", style: "destructive", onPress: () => void doClose(shiftToClose, reading.value) },
    ]);
  };

  const closeDisabled = closing || countedText === "";

  return (
    <View style={styles.page}>
      <View style={styles.header}>
        <Pressable accessibilityRole="button" onPress={onCancel} hitSlop={8}>
          <Text style={styles.back}>← Retour</Text>
        </Pressable>
        <Text style={styles.title}>Fermeture de caisse</Text>
      </View>
      <ScrollView contentContainerStyle={styles.content}>
        {loading ? <ActivityIndicator size="large" color="#C40021" /> : null}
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
        <View style={styles.card}>
          <ShiftAmountField label="Espèces comptées (Ar)" value={countedText} onChangeText={setCountedText} />
          {isAdmin && runningDifference !== null ? (
            <View style={[styles.diff, runningDifference === 0 ? styles.diffZero : styles.diffOff]}>
              <Text
                style={[styles.diffText, runningDifference === 0 ? styles.diffZeroText : styles.diffOffText]}
              >
                {`Écart : ${formatDifference(runningDifference)}`}
              </Text>
            </View>
          ) : null}
        </View>
        <Pressable
          accessibilityRole="button"
          disabled={closeDisabled}
          onPress={requestClose}
          style={[styles.closeButton, closeDisabled && styles.disabled]}
        >
          {closing ? (
            <ActivityIndicator color="#FFFFFF" />
          ) : (
            <Text style={styles.closeText}>Fermer la caisse</Text>
          )}
        </Pressable>
      </ScrollView>
    </View>
  );
}

/** The white bar at the top of the till and of its closing screen. */
export const tillHeader = {
  flexDirection: "row",
  alignItems: "center",
  paddingHorizontal: 20,
  paddingVertical: 14,
  backgroundColor: "#FFFFFF",
  borderBottomWidth: 1,
  borderBottomColor: "#E5E7EB",
} as const;

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: "#F9FAFB" },
  header: { ...tillHeader, gap: 16 },
  back: { fontSize: 15, color: "#C40021", fontWeight: "600" },
  title: { fontSize: 18, fontWeight: "700", color: "#111827" },
  content: { padding: 16, gap: 14, maxWidth: 640, width: "100%", alignSelf: "center" },
  card: {
    backgroundColor: "#FFFFFF",
    borderRadius: 14,
    padding: 16,
    gap: 8,
    borderWidth: 1,
    borderColor: "#E5E7EB",
  },
  cardTitle: { fontSize: 16, fontWeight: "700", color: "#111827", marginBottom: 4 },
  row: { flexDirection: "row", justifyContent: "space-between", gap: 12 },
  rowLabel: { fontSize: 14, color: "#374151" },
  rowValue: { fontSize: 14, fontWeight: "600", color: "#111827" },
  muted: { color: "#6B7280", fontSize: 13 },
  empty: { fontSize: 14, color: "#6B7280" },
  movement: { flexDirection: "row", alignItems: "center", gap: 10 },
  movementBody: { flex: 1 },
  reason: { fontSize: 14, color: "#111827" },
  movementAmount: { fontSize: 14, fontWeight: "700" },
  badge: { borderRadius: 8, paddingHorizontal: 8, paddingVertical: 3 },
  badgeIn: { backgroundColor: "#ECFDF5" },
  badgeOut: { backgroundColor: "#FEF2F2" },
  badgeText: { fontSize: 12, fontWeight: "700" },
  inText: { color: "#059669" },
  outText: { color: "#DC2626" },
  diff: { alignSelf: "flex-start", borderRadius: 8, paddingHorizontal: 10, paddingVertical: 4 },
  diffZero: { backgroundColor: "#E8F8F0" },
  diffOff: { backgroundColor: "#FDECEA" },
  diffText: { fontSize: 14, fontWeight: "700" },
  diffZeroText: { color: "#27AE60" },
  diffOffText: { color: "#E74C3C" },
  closeButton: {
    minHeight: 52,
    borderRadius: 12,
    backgroundColor: "#E74C3C",
    alignItems: "center",
    justifyContent: "center",
  },
  disabled: { opacity: 0.5 },
  closeText: { color: "#FFFFFF", fontSize: 16, fontWeight: "700" },
});
