import { useState } from "react";
import { Pressable, StyleSheet, Text, View } from "react-native";
import { Dialog } from "@/components/Dialog";
import { ListState } from "@/components/ListState";
import type { Binding } from "@/hooks/useBinding";
import type { Order } from "@/models/sale";
import type { Table } from "@/models/tables";
import { refusalText, useAction, useIntent, useServerLoad } from "@/queries/core";
import { freeTablesQuery, orderWrites } from "@/queries/orders";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { BRAND, sheetStyles } from "./sheetParts";

/** The free tables of the store and the start of a billiard session for the order shown. */
export function useTableStart(
  order: Order,
  sheet: Binding,
  storeId: string | undefined,
  onUpdated: (order: Order) => void,
) {
  const [pickerOpen, setPickerOpen] = useState(false);
  const tables = useServerLoad<Table[]>(freeTablesQuery(storeId ?? ""), {
    initial: [],
    enabled: pickerOpen && !!storeId,
    fallbackError: "Impossible de charger les tables",
  });
  // Read the order again so the payment is blocked while the table runs.
  const reread = (orderId: string) => orderWrites.read(orderId).then(onUpdated, () => {});
  const refresh = (orderId: string) => void reread(orderId);
  // The start of a table for this order is one intent: its key is kept until its outcome is known.
  const startKey = ["order", order.id, "table-start"] as const;
  const start = useIntent(startKey, { recorded: () => refresh(order.id) });
  const startOn = useAction(
    async (table: Table) => {
      const orderId = order.id;
      await start.send({ tableId: table.id, orderId }, (key) =>
        orderWrites.startTable(table.id, { orderId }, key),
      );
      refresh(orderId);
    },
    sheet,
    {
      key: startKey,
      refusal: (table) => `Démarrage du billard sur ${table.name} pour la commande ${order.reference} refusé`,
      failed: (error) => Alert.alert("Erreur", refusalText(error, "Impossible de démarrer la session")),
      // The order shows whether its table runs before the loss is told.
      lost: () => reread(order.id),
      done: () => {
        setPickerOpen(false);
        Alert.alert(
          "Billard démarré",
          "La session est liée à cette commande — arrêtez-la depuis l'onglet Tables.",
        );
      },
    },
  );
  return { pickerOpen, setPickerOpen, tables, startOn };
}

export type TableStart = ReturnType<typeof useTableStart>;

export function TableStartPicker({ start }: { start: TableStart }) {
  const { setPickerOpen, tables, startOn } = start;
  return (
    <Dialog visible transparent animationType="none" onRequestClose={() => setPickerOpen(false)}>
      <View style={styles.backdrop}>
        <View style={styles.picker}>
          <Text accessibilityRole="header" style={styles.pickerTitle}>
            Choisir une table
          </Text>
          <ListState
            load={tables}
            empty={tables.data.length === 0}
            emptyText="Aucune table libre disponible."
            spinnerColor={BRAND}
            testID="free-tables"
          >
            {tables.data.map((table) => (
              <Pressable
                key={table.id}
                accessibilityRole="button"
                onPress={() => void startOn.run(table)}
                disabled={startOn.busy}
                style={[styles.pickerRow, startOn.busy && sheetStyles.faded]}
              >
                <Text style={sheetStyles.value}>{table.name}</Text>
              </Pressable>
            ))}
          </ListState>
          <Pressable
            accessibilityRole="button"
            onPress={() => setPickerOpen(false)}
            style={styles.pickerCancel}
          >
            <Text style={sheetStyles.muted}>Annuler</Text>
          </Pressable>
        </View>
      </View>
    </Dialog>
  );
}

const styles = StyleSheet.create({
  backdrop: { flex: 1, backgroundColor: "rgba(0,0,0,0.45)", alignItems: "center", justifyContent: "center" },
  picker: {
    backgroundColor: colors.palette.white,
    borderRadius: 12,
    padding: 16,
    width: 360,
    maxWidth: "90%",
  },
  pickerTitle: { fontWeight: "700", fontSize: 16, marginBottom: 10 },
  pickerRow: { paddingVertical: 10, borderBottomWidth: 1, borderBottomColor: colors.palette.gray200 },
  pickerCancel: { marginTop: 12, alignSelf: "flex-end" },
});
