import { useEffect, useRef, useState } from "react";
import { ActivityIndicator, Pressable, StyleSheet, Text, View } from "react-native";
import { usePos } from "@/context/PosContext";
import { usePym } from "@/context/PymContext";
import { errorText } from "@/services/api/api";
import {
  getActiveShift,
  isOpenShift,
  listShifts,
  openShift,
  readAmount,
  type Shift,
} from "@/services/api/shiftService";
import { Alert } from "@/utils/Alert";
import { ShiftAmountField } from "./shiftFields";

export interface ShiftOpenScreenProps {
  /** Called once a shift is open or adopted. */
  onShiftOpened: () => void;
}

const PRIMARY = "#A33B20";
const PAGE = "#FFF8F3";

function namesOpenShift(message: string): boolean {
  return message.includes("période de travail ouverte") || message.includes("already open");
}

/** Stands in for the till until this till holds an open shift: adopts one, or opens one with a float. */
export function ShiftOpenScreen({ onShiftOpened }: ShiftOpenScreenProps) {
  const { device, activeShift, activeStore, initDevice, setActiveShift } = usePos();
  const { config } = usePym();
  const [floatText, setFloatText] = useState("");
  const [busy, setBusy] = useState(false);
  const [checking, setChecking] = useState(true);

  const deviceAtShow = useRef(device);
  const latest = useRef({ activeShift, onShiftOpened, setActiveShift });
  latest.current = { activeShift, onShiftOpened, setActiveShift };

  useEffect(() => {
    let mounted = true;
    const { activeShift: held, onShiftOpened: opened, setActiveShift: keep } = latest.current;
    if (isOpenShift(held)) {
      opened();
      return;
    }
    const known = deviceAtShow.current;
    if (!known) {
      setChecking(false);
      return;
    }
    getActiveShift(known.id).then(
      (shift) => {
        if (!mounted) return;
        if (isOpenShift(shift)) {
          keep(shift);
          opened();
        } else {
          setChecking(false);
        }
      },
      () => {
        if (mounted) setChecking(false);
      },
    );
    return () => {
      mounted = false;
    };
  }, []);

  const recoverOpenShift = async (deviceBefore: typeof device) => {
    try {
      let found: Shift | null = null;
      if (deviceBefore) found = await getActiveShift(deviceBefore.id);
      if (!found) found = (await listShifts({ status: "OPEN" }))[0] ?? null;
      if (isOpenShift(found)) {
        setActiveShift(found);
        Alert.alert("Période retrouvée", "Une période déjà ouverte a été reprise.", [
          { text: "OK", onPress: onShiftOpened },
        ]);
      } else {
        Alert.alert(
          "Erreur",
          "Une période existe déjà côté serveur mais est introuvable. Contactez l'administrateur.",
        );
      }
    } catch {
      // the form stays usable
    }
  };

  const open = async () => {
    if (busy) return;
    setBusy(true);
    // The device known before this attempt decides how a refused opening is recovered.
    const deviceBefore = device;
    try {
      const storeId = activeStore?.id || config?.defaultStoreId;
      if (!storeId) {
        Alert.alert("Erreur", "Aucun magasin sélectionné");
        return;
      }
      const float = readAmount(floatText);
      if (!float.ok) {
        Alert.alert("Erreur", float.error);
        return;
      }
      try {
        const till = device ?? (await initDevice(storeId));
        const shift = await openShift({ deviceId: till.id, storeId, openingCash: float.value });
        setActiveShift(shift);
        onShiftOpened();
      } catch (error) {
        const message = errorText(error, "");
        if (namesOpenShift(message)) await recoverOpenShift(deviceBefore);
        else Alert.alert("Erreur", message || "Impossible d'ouvrir la caisse");
      }
    } finally {
      setBusy(false);
    }
  };

  if (checking) {
    return (
      <View style={[styles.page, styles.centred]}>
        <ActivityIndicator size="large" color={PRIMARY} />
      </View>
    );
  }

  return (
    <View style={[styles.page, styles.content]}>
      <Text style={styles.icon}>🏪</Text>
      <Text style={styles.title}>Ouverture de caisse</Text>
      <Text style={styles.subtitle}>
        {device ? `Appareil : ${device.name}` : "Nouvel appareil — sera enregistré automatiquement"}
      </Text>
      <View style={styles.card}>
        <ShiftAmountField
          label="Fond de caisse initial (Ar)"
          value={floatText}
          onChangeText={setFloatText}
          onSubmitEditing={open}
          inputStyle={styles.input}
        />
        <Text style={styles.hint}>Montant en espèces dans le tiroir-caisse au début du service</Text>
      </View>
      <Pressable
        accessibilityRole="button"
        disabled={busy}
        onPress={open}
        style={({ pressed }) => [styles.button, (pressed || busy) && styles.buttonPressed]}
      >
        {busy ? (
          <ActivityIndicator color="#FFFFFF" />
        ) : (
          <Text style={styles.buttonText}>Ouvrir la caisse</Text>
        )}
      </Pressable>
    </View>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: PAGE },
  centred: { alignItems: "center", justifyContent: "center" },
  content: { alignItems: "center", justifyContent: "center", padding: 24, gap: 12 },
  icon: { fontSize: 48 },
  title: { fontSize: 24, fontWeight: "700", color: "#111827" },
  subtitle: { fontSize: 14, color: "#6B7280", textAlign: "center" },
  card: {
    width: "100%",
    maxWidth: 420,
    backgroundColor: "#FFFFFF",
    borderRadius: 14,
    padding: 20,
    gap: 10,
    borderWidth: 1,
    borderColor: "#F3E3D8",
  },
  input: { paddingVertical: 12, fontSize: 28 },
  hint: { fontSize: 12, color: "#6B7280" },
  button: {
    width: "100%",
    maxWidth: 420,
    minHeight: 52,
    borderRadius: 12,
    backgroundColor: PRIMARY,
    alignItems: "center",
    justifyContent: "center",
  },
  buttonPressed: { opacity: 0.75 },
  buttonText: { color: "#FFFFFF", fontSize: 16, fontWeight: "700" },
});
