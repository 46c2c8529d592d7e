import { useState } from "react";
import { ActivityIndicator, Pressable, StyleSheet, Text, View } from "react-native";
import { Dialog } from "@/components/Dialog";
import { useAction } from "@/hooks/useAction";
import type { Binding } from "@/hooks/useBinding";
import { useLoad } from "@/hooks/useLoad";
import { newIntentKey } from "@/models/intentKey";
import type { Order } from "@/models/sale";
import type { Table } from "@/models/tables";
import { getOrder } from "@/services/api/orderService";
import { listTables, startTableSession } from "@/services/api/poolTableService";
import { refusalText } from "@/services/api/refusal";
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
  const tables = useLoad<Table[]>(
    () => listTables(storeId ?? "").then((all) => all.filter((t) => (t.sessions?.length ?? 0) === 0)),
    [pickerOpen, storeId],
    { initial: [], enabled: pickerOpen && !!storeId, fallbackError: "" },
  );
  // Read the order again so the payment is blocked while the table runs.
  const refresh = (orderId: string) => void getOrder(orderId).then(onUpdated, () => {});
  const startOn = useAction(
    async (table: Table) => {
      const orderId = order.id;
      await startTableSession(table.id, { orderId }, newIntentKey("table-start"));
      refresh(orderId);
    },
    sheet,
    {
      refusal: (table) => `Démarrage du billard sur ${table.name} pour la commande ${order.reference} refusé`,
      failed: (error) => Alert.alert("Erreur", refusalText(error, "Impossible de démarrer la session")),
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
          {tables.loading ? (
            <ActivityIndicator color={BRAND} />
          ) : tables.data.length === 0 ? (
            <Text style={sheetStyles.muted}>Aucune table libre disponible.</Text>
          ) : (
            tables.data.map((table) => (
              <Pressable
                key={table.id}
                accessibilityRole="button"
                onPress={() => void startOn.run(table)}
                disabled={startOn.busy}
                style={[styles.pickerRow, startOn.busy && sheetStyles.faded]}
              >
                <Text style={sheetStyles.value}>{table.name}</Text>
              </Pressable>
            ))
          )}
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
