import { useEffect, useRef, useState } from "react";
import { ActivityIndicator, Pressable, StyleSheet, Text, View } from "react-native";
import { ShiftAmountField } from "@/components/ShiftAmountField";
import { usePos } from "@/context/PosContext";
import { usePym } from "@/context/PymContext";
import { useBinding } from "@/hooks/useBinding";
import type { Device } from "@/models/device";
import { isOpenShift, readAmount, type Shift, UNKNOWN_DEVICE_TEXT } from "@/models/shift";
import { errorText, useAction, useIntent, useServerLoad } from "@/queries/core";
import { recordOfAnswer } from "@/queries/orders";
import { activeShiftQuery, shiftWrites } from "@/queries/shifts";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { useDraft, useDraftValue } from "@/utils/formDraft";

export interface ShiftOpenScreenProps {
  /** Called once a shift is open or adopted. */
  onShiftOpened: () => void;
}

const PRIMARY = colors.palette.brick500;

function namesOpenShift(message: string): boolean {
  return message.includes("période de travail ouverte") || message.includes("already open");
}

/** Stands in for the till until this till holds an open shift: adopts one, or opens one with a float. */
export function ShiftOpenScreen({ onShiftOpened }: ShiftOpenScreenProps) {
  const { device, activeShift, activeStore, initDevice, setActiveShift, setDevice } = usePos();
  const { config } = usePym();
  // The float as typed is kept in the session's store: the screen left and come back to while the
  // shift opens shows it.
  const floatDraft = useDraft(["shift", "new", "open"], { float: "" });
  const floatText = useDraftValue(floatDraft, (form) => form.float);
  const setFloatText = (float: string) => floatDraft.set({ float });

  // What the till held when the screen was shown decides the check at mount and the recovery.
  const [atShow] = useState<{ device: Device | null; heldOpen: boolean }>(() => ({
    device,
    heldOpen: isOpenShift(activeShift),
  }));
  const latest = useRef({ onShiftOpened, setActiveShift });
  latest.current = { onShiftOpened, setActiveShift };

  const check = useServerLoad<Shift | null>(activeShiftQuery(atShow.device?.id ?? ""), {
    initial: null,
    enabled: atShow.device !== null && !atShow.heldOpen,
  });

  // biome-ignore lint/correctness/useExhaustiveDependencies: once, for the shift held at mount
  useEffect(() => {
    if (atShow.heldOpen) latest.current.onShiftOpened();
  }, []);

  useEffect(() => {
    if (!isOpenShift(check.data)) return;
    latest.current.setActiveShift(check.data);
    latest.current.onShiftOpened();
  }, [check.data]);

  const checking = atShow.heldOpen || check.loading || isOpenShift(check.data);

  // "Already open": only this device's own open shift is adopted, never another till's.
  const recoverOpenShift = async (tillId: string) => {
    try {
      const found = await shiftWrites.readActive(tillId);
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

  // The shift opened is the till's: its outcome is told even once the screen has gone.
  const openingScreen = useBinding("shift-open", "Ouverture de la caisse refusée");
  // One opening, its key kept until its outcome is known: pressed again after a lost answer, the
  // shift it may have opened is read back first, and none is opened twice.
  const openKey = ["shift", "new", "open"] as const;
  const opened = (shift: Shift) => {
    floatDraft.reset();
    setActiveShift(shift);
    onShiftOpened();
  };
  const openIntent = useIntent(openKey, {
    recorded: (answer) => {
      const shift = recordOfAnswer(answer) as unknown as Shift;
      if (!isOpenShift(shift)) return;
      Alert.alert("Caisse ouverte", "La caisse avait bien été ouverte.");
      opened(shift);
    },
  });
  const openOn = (body: { deviceId: string; storeId: string; openingCash: number }) =>
    openIntent.send(body, (key) => shiftWrites.open(body, key));
  const opening = useAction(
    async (storeId: string, openingCash: number) => {
      let till = device;
      try {
        till = till ?? (await initDevice(storeId));
        let shift: Shift | undefined;
        try {
          shift = await openOn({ deviceId: till.id, storeId, openingCash });
        } catch (error) {
          // A stored device the back-end does not know is registered again, and its shift dropped.
          if (errorText(error, "") !== UNKNOWN_DEVICE_TEXT) throw error;
          setActiveShift(null);
          setDevice(null);
          till = await initDevice(storeId);
          shift = await openOn({ deviceId: till.id, storeId, openingCash });
        }
        // Opened by the attempt whose answer was lost: `recorded` took it up.
        if (shift) opened(shift);
      } catch (error) {
        // A shift already open for this till is taken up instead.
        if (!namesOpenShift(errorText(error, "")) || !till) throw error;
        await recoverOpenShift(till.id);
      }
    },
    openingScreen,
    {
      key: openKey,
      failed: (error) => Alert.alert("Erreur", errorText(error, "") || "Impossible d'ouvrir la caisse"),
    },
  );

  const open = () => {
    if (opening.busy) return;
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
    void opening.run(storeId, float.value);
  };

  if (checking) {
    return (
      <View style={[styles.page, styles.centred]}>
        <ActivityIndicator accessibilityLabel="En cours" size="large" color={PRIMARY} />
      </View>
    );
  }

  return (
    <View style={[styles.page, styles.content]}>
      <Text style={styles.icon}>🏪</Text>
      <Text accessibilityRole="header" style={styles.title}>
        Ouverture de caisse
      </Text>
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
          autoFocus
        />
        <Text style={styles.hint}>Montant en espèces dans le tiroir-caisse au début du service</Text>
      </View>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel="Ouvrir la caisse"
        accessibilityState={{ disabled: opening.busy, busy: opening.busy }}
        disabled={opening.busy}
        onPress={open}
        style={({ pressed }) => [styles.button, (pressed || opening.busy) && styles.buttonPressed]}
      >
        {opening.busy ? (
          <ActivityIndicator accessibilityLabel="En cours" color={colors.onTint} />
        ) : (
          <Text style={styles.buttonText}>Ouvrir la caisse</Text>
        )}
      </Pressable>
    </View>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: colors.palette.cream50 },
  centred: { alignItems: "center", justifyContent: "center" },
  content: { alignItems: "center", justifyContent: "center", padding: 24, gap: 12 },
  icon: { fontSize: 48 },
  title: { fontSize: 24, fontWeight: "700", color: colors.heading },
  subtitle: { fontSize: 14, color: colors.muted, textAlign: "center" },
  card: {
    width: "100%",
    maxWidth: 420,
    backgroundColor: colors.card,
    borderRadius: 14,
    padding: 20,
    gap: 10,
    borderWidth: 1,
    borderColor: colors.palette.cream200,
  },
  input: { paddingVertical: 12, fontSize: 28 },
  hint: { fontSize: 12, color: colors.muted },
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
  buttonText: { color: colors.onTint, fontSize: 16, fontWeight: "700" },
});
