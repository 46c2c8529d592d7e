import { Pressable, ScrollView, StyleSheet, Text } from "react-native";
import { ListState } from "@/components/ListState";
import { formatMoney } from "@/models/cart";
import type { OpenOrderSummary } from "@/models/tables";
import { useServerLoad } from "@/queries/core";
import { openOrdersQuery } from "@/queries/orders";
import { POS_COLORS, Sheet } from "./Sheet";

/** "Choisir une commande ouverte": the store's open orders, one row each, to add the cart to. */
export function OpenOrderPicker(props: {
  storeId: string;
  onPick: (row: OpenOrderSummary) => void;
  onClose: () => void;
}) {
  const openOrders = useServerLoad<OpenOrderSummary[]>(openOrdersQuery(props.storeId), {
    initial: [],
    fallbackError: "Impossible de charger les commandes ouvertes",
  });
  return (
    <Sheet title="Choisir une commande ouverte" onClose={props.onClose} testID="open-orders">
      <ScrollView contentContainerStyle={styles.body}>
        <ListState
          load={openOrders}
          empty={openOrders.data.length === 0}
          emptyText="Aucune commande ouverte pour ce magasin."
          spinnerColor={POS_COLORS.brand}
          testID="open-orders-list"
        >
          {openOrders.data.map((row) => (
            <Pressable
              key={row.id}
              accessibilityRole="button"
              onPress={() => props.onPick(row)}
              style={styles.row}
            >
              <Text style={styles.rowText}>
                {`${row.reference} — ${row.customerName} — ${formatMoney(row.total)}`}
              </Text>
            </Pressable>
          ))}
        </ListState>
        <Pressable accessibilityRole="button" onPress={props.onClose} style={styles.cancel}>
          <Text style={styles.cancelText}>Annuler</Text>
        </Pressable>
      </ScrollView>
    </Sheet>
  );
}

const styles = StyleSheet.create({
  body: { paddingHorizontal: 20, paddingBottom: 20, gap: 4 },
  row: { paddingVertical: 12, borderBottomWidth: 1, borderBottomColor: POS_COLORS.border },
  rowText: { fontSize: 15, color: POS_COLORS.text },
  cancel: { alignSelf: "flex-end", paddingVertical: 12 },
  cancelText: { color: POS_COLORS.muted, fontWeight: "600" },
});
