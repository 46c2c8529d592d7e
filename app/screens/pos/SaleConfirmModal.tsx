import { useEffect, useState } from "react";
import { Pressable, StyleSheet, Text, View } from "react-native";
import { Dialog } from "@/components/Dialog";
import { PRINT_REQUESTS } from "@/models/checkout";
import type { Order } from "@/models/sale";
import { colors } from "@/theme/colors";
import { getCurrent, subscribe } from "@/utils/Alert";
import { useFocusOnShow } from "@/utils/focus";
import { announce } from "@/utils/liveRegion";
import { requestPrint } from "./requestPrint";
import { POS_COLORS } from "./Sheet";

/** "Vente enregistrée" over the till, with the reference and the two manual print buttons. */
export function SaleConfirmModal(props: { order: Order; onClose: () => void }) {
  const { order } = props;
  // An alert raised while the sale was being finished (a refused gift, a print failure) is read
  // first: the confirmation shows once it is answered, never over it.
  const [ready, setReady] = useState(() => getCurrent() === null);
  useEffect(() => {
    if (ready) return;
    const check = () => {
      if (getCurrent() === null) setReady(true);
    };
    check();
    return subscribe(check);
  }, [ready]);
  const next = useFocusOnShow<View>(ready);
  useEffect(() => {
    if (ready) announce(`Vente enregistrée ${order.reference}`);
  }, [ready, order.reference]);
  if (!ready) return null;
  return (
    <Dialog visible transparent animationType="none" onRequestClose={props.onClose}>
      <View style={styles.backdrop}>
        <View style={styles.card} testID="sale-confirm">
          <Text style={styles.icon}>✅</Text>
          <Text accessibilityRole="header" style={styles.title}>
            Vente enregistrée
          </Text>
          <Text style={styles.reference} testID="sale-reference">
            {order.reference}
          </Text>
          <View style={styles.row}>
            <Pressable
              accessibilityRole="button"
              style={styles.print}
              onPress={() => requestPrint(order, PRINT_REQUESTS.receiptButton)}
            >
              <Text style={styles.printText}>🖨 Reçu</Text>
            </Pressable>
            <Pressable
              accessibilityRole="button"
              style={styles.print}
              onPress={() => requestPrint(order, PRINT_REQUESTS.kitchenButton)}
            >
              <Text style={styles.printText}>🍳 Cuisine</Text>
            </Pressable>
          </View>
          <Pressable ref={next} accessibilityRole="button" style={styles.next} onPress={props.onClose}>
            <Text style={styles.nextText}>Nouvelle vente</Text>
          </Pressable>
        </View>
      </View>
    </Dialog>
  );
}

const styles = StyleSheet.create({
  backdrop: {
    flex: 1,
    backgroundColor: colors.palette.ink55,
    alignItems: "center",
    justifyContent: "center",
    padding: 20,
  },
  card: {
    width: "100%",
    maxWidth: 380,
    backgroundColor: POS_COLORS.card,
    borderRadius: 18,
    padding: 24,
    alignItems: "center",
    gap: 10,
  },
  icon: { fontSize: 44 },
  title: { fontSize: 20, fontWeight: "700", color: POS_COLORS.text },
  reference: { fontSize: 32, fontWeight: "800", color: POS_COLORS.brand, marginBottom: 6 },
  row: { flexDirection: "row", gap: 10, alignSelf: "stretch" },
  print: {
    flex: 1,
    paddingVertical: 12,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: POS_COLORS.border,
    alignItems: "center",
  },
  printText: { fontSize: 15, fontWeight: "600", color: POS_COLORS.text },
  next: {
    alignSelf: "stretch",
    paddingVertical: 14,
    borderRadius: 12,
    backgroundColor: POS_COLORS.brand,
    alignItems: "center",
  },
  nextText: { color: colors.onTint, fontSize: 16, fontWeight: "700" },
});
