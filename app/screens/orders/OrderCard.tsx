import { Pressable, StyleSheet, Text, View } from "react-native";
import { ORDER_TYPE_LABELS } from "@/i18n/labels";
import { formatMoney } from "@/models/cart";
import { orderTimeLabel, STATUS_COLOURS } from "@/models/orderList";
import type { Order } from "@/models/sale";
import { colors } from "@/theme/colors";

export function OrderCard({ order, now, onPress }: { order: Order; now: Date; onPress: () => void }) {
  const colour = STATUS_COLOURS[order.status];
  const paid = order.paymentStatus === "PAID";
  const running = (order.tableSessions?.length ?? 0) > 0;
  let origin: string | null = null;
  if (order.type !== "ON_SITE") origin = "🌐 Web";
  else if (order.device) {
    origin = `🖥 ${order.device.name}${order.createdBy ? ` · ${order.createdBy.fullName}` : ""}`;
  }
  return (
    <Pressable
      accessibilityRole="button"
      onPress={onPress}
      style={styles.card}
      testID={`order-card-${order.reference}`}
    >
      <View style={styles.cardHead}>
        <Text style={styles.reference}>{order.reference}</Text>
        <View style={[styles.badge, { borderColor: colour, backgroundColor: `${colour}22` }]}>
          <Text style={[styles.badgeText, { color: colour }]}>{labelOfStatus(order.status)}</Text>
        </View>
      </View>
      <Text style={styles.customer}>{order.customerName}</Text>
      <Text style={styles.muted}>{order.customerPhone}</Text>
      {order.notes ? <Text style={styles.muted}>{`📝 ${order.notes}`}</Text> : null}
      <View style={styles.cardLine}>
        <Text style={styles.muted}>{ORDER_TYPE_LABELS[order.type]}</Text>
        <Text style={styles.total}>{formatMoney(order.total)}</Text>
        <Text style={styles.muted}>{orderTimeLabel(order.createdAt, now)}</Text>
        <View style={[styles.payBadge, paid ? styles.paid : styles.unpaid]}>
          <Text
            style={[styles.payText, { color: paid ? colors.palette.emerald500 : colors.palette.amber600 }]}
          >
            {paid ? "Payé" : "Non payé"}
          </Text>
        </View>
        {running ? <Text style={styles.session}>🎱 Session en cours</Text> : null}
      </View>
      {order.store || origin ? (
        <Text style={styles.muted}>
          {[order.store ? `🏪 ${order.store.name}` : null, origin].filter(Boolean).join("   ")}
        </Text>
      ) : null}
    </Pressable>
  );
}

function labelOfStatus(status: Order["status"]): string {
  return { PENDING: "En attente", DELIVERED: "Livrée", CANCELLED: "Annulée" }[status];
}

const styles = StyleSheet.create({
  card: {
    backgroundColor: colors.palette.white,
    borderRadius: 12,
    padding: 12,
    marginBottom: 10,
    borderWidth: 1,
    borderColor: colors.palette.gray200,
  },
  cardHead: { flexDirection: "row", justifyContent: "space-between", alignItems: "center" },
  reference: { fontWeight: "700", fontSize: 16, color: colors.palette.gray900 },
  badge: { borderWidth: 1, borderRadius: 10, paddingHorizontal: 8, paddingVertical: 2 },
  badgeText: { fontSize: 12, fontWeight: "700" },
  customer: { marginTop: 4, color: colors.palette.gray900, fontWeight: "600" },
  muted: { color: colors.palette.gray500, marginTop: 2 },
  cardLine: { flexDirection: "row", alignItems: "center", flexWrap: "wrap", gap: 10, marginTop: 6 },
  total: { fontWeight: "700", color: colors.palette.gray900 },
  payBadge: { borderRadius: 8, paddingHorizontal: 6, paddingVertical: 2 },
  paid: { backgroundColor: colors.palette.emerald100 },
  unpaid: { backgroundColor: colors.palette.amber100 },
  payText: { fontSize: 12, fontWeight: "700" },
  session: { color: colors.palette.violet500, fontWeight: "600" },
});
