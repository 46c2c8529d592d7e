import { ActivityIndicator, Pressable, StyleSheet, Text, View } from "react-native";
import { useBinding } from "@/hooks/useBinding";
import { formatMoney } from "@/models/cart";
import type { OrderItem } from "@/models/sale";
import { refusalText, useAction } from "@/queries/core";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { BRAND, sheetStyles } from "./sheetParts";

/** One line of the order with its ready tick; the tick is busy while its own request runs. */
export function TickRow({
  item,
  refusal,
  disabled,
  onTick,
  onLost,
}: {
  item: OrderItem;
  /** Told, with the back-end's reason, when the tick is refused once the row has gone. */
  refusal: string;
  disabled: boolean;
  onTick: (ready: boolean) => Promise<void>;
  /** Reads the order again after a tick whose answer was lost, so the row shows what is recorded. */
  onLost: () => Promise<unknown>;
}) {
  const row = useBinding(item.id, refusal);
  const tick = useAction((ready: boolean) => onTick(ready), row, {
    key: ["orderItem", item.id ?? item.name, "ready"],
    failed: (error) => Alert.alert("Erreur", refusalText(error, "Impossible de mettre à jour ce plat")),
    // A tick sets the dish ready or not: sent again, it lands the same.
    sets: onLost,
  });
  const ready = item.isReady === true;
  const off = disabled || tick.busy || !item.id;
  return (
    <Pressable
      onPress={() => void tick.run(!ready)}
      disabled={off}
      accessibilityRole="checkbox"
      accessibilityState={{ checked: ready, disabled: off, busy: tick.busy }}
      style={styles.itemRow}
      testID={`order-item-${item.id ?? item.name}`}
    >
      <View style={[styles.tick, ready && styles.tickOn]}>
        {tick.busy ? (
          <ActivityIndicator accessibilityLabel="En cours" size="small" color={BRAND} />
        ) : ready ? (
          <Text style={styles.tickMark}>✓</Text>
        ) : null}
      </View>
      <Text style={styles.qty}>{`${item.quantity}×`}</Text>
      <View style={styles.itemText}>
        <Text style={[sheetStyles.value, ready && styles.readyText]}>{item.name}</Text>
        {item.options?.length ? (
          <Text style={sheetStyles.muted}>{item.options.map((o) => o.name).join(", ")}</Text>
        ) : null}
      </View>
      <Text style={sheetStyles.value}>{formatMoney(item.subtotal)}</Text>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  itemRow: { flexDirection: "row", alignItems: "center", paddingVertical: 6, gap: 8 },
  tick: {
    width: 24,
    height: 24,
    borderRadius: 6,
    borderWidth: 2,
    borderColor: colors.palette.gray300,
    alignItems: "center",
    justifyContent: "center",
  },
  tickOn: { backgroundColor: colors.palette.emerald500, borderColor: colors.palette.emerald500 },
  tickMark: { color: colors.palette.white, fontWeight: "700" },
  qty: { fontWeight: "700", color: colors.palette.gray900, width: 28 },
  itemText: { flex: 1 },
  readyText: { color: colors.palette.gray400 },
});
