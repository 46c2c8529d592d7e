import { useState } from "react";
import { Pressable, StyleSheet, Text, View } from "react-native";
import { $tillHeader } from "@/components/tillHeader";
import { usePos } from "@/context/PosContext";
import { colors } from "@/theme/colors";
import { ShiftCloseScreen } from "./ShiftCloseScreen";

/**
 * The "Caisse" tab once a shift is open. The sales screen itself comes later; for now it shows its
 * header and "Fermer", which hands over to the shift closing.
 */
export function TillScreen(_props: { targetOrderId?: string }) {
  const { device } = usePos();
  const [closingShift, setClosingShift] = useState(false);

  if (closingShift) {
    return (
      <ShiftCloseScreen
        onShiftClosed={() => setClosingShift(false)}
        onCancel={() => setClosingShift(false)}
      />
    );
  }

  return (
    <View style={styles.page}>
      <View style={styles.header}>
        <View>
          <Text accessibilityRole="header" style={styles.title}>
            Caisse
          </Text>
          <Text style={styles.device}>{device?.name ?? "Appareil"}</Text>
        </View>
        <Pressable accessibilityRole="button" onPress={() => setClosingShift(true)} style={styles.close}>
          <Text style={styles.closeText}>Fermer</Text>
        </Pressable>
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: colors.page },
  header: { ...$tillHeader, justifyContent: "space-between" },
  title: { fontSize: 20, fontWeight: "700", color: colors.heading },
  device: { fontSize: 13, color: colors.muted },
  close: {
    paddingHorizontal: 14,
    paddingVertical: 8,
    borderRadius: 8,
    backgroundColor: colors.palette.red100,
  },
  closeText: { color: colors.tint, fontWeight: "700", fontSize: 14 },
});
