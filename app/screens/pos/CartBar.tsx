/** The cart at the foot of the till: its lines, and the press that checks it out or sends it to the order. */
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { articleCountText, type CartLine, cartTotal, formatMoney, removeOneFromCart } from "@/models/cart";
import { colors } from "@/theme/colors";
import { POS_COLORS } from "./Sheet";

export function CartBar({
  cart,
  setCart,
  locked,
  appending,
  append,
  count,
  checkout,
}: {
  cart: CartLine[];
  setCart: (change: (current: CartLine[]) => CartLine[]) => void;
  locked: Set<string>;
  /** The cart goes to the order targeted rather than to a checkout. */
  appending: boolean;
  append: { busy: boolean; run: () => Promise<unknown> };
  count: number;
  checkout: () => void;
}) {
  return (
    <View style={styles.cartBar} testID="cart-bar">
      <ScrollView style={styles.cartLines}>
        {cart.map((line) => (
          <View key={line.lineKey} style={styles.cartLine}>
            <Pressable
              accessibilityRole="button"
              accessibilityLabel={`Retirer ${line.name}`}
              // A line being sent to the order cannot change until the append is answered.
              accessibilityState={{ disabled: locked.has(line.lineKey) }}
              disabled={locked.has(line.lineKey)}
              onPress={() => setCart((current) => removeOneFromCart(current, line.lineKey))}
              style={[styles.minus, locked.has(line.lineKey) && styles.dimmed]}
            >
              <Text style={styles.minusText}>−</Text>
            </Pressable>
            <View style={styles.cartLineText}>
              <Text style={styles.cartLineName} numberOfLines={1}>
                {line.quantity}× {line.name}
              </Text>
              {line.options.length > 0 ? (
                <Text style={styles.cartLineOptions} numberOfLines={1}>
                  {line.options.map((option) => option.name).join(", ")}
                </Text>
              ) : null}
              {locked.has(line.lineKey) ? (
                <Text style={styles.cartLineOptions}>Envoi à la commande à confirmer</Text>
              ) : null}
            </View>
            <Text style={styles.cartLineAmount}>{formatMoney(line.price * line.quantity)}</Text>
          </View>
        ))}
      </ScrollView>
      {appending ? (
        <Pressable
          accessibilityRole="button"
          accessibilityState={{ disabled: append.busy, busy: append.busy }}
          disabled={append.busy}
          testID="cart-append"
          onPress={() => void append.run()}
          style={[styles.checkout, append.busy && styles.dimmed]}
        >
          {append.busy ? (
            <ActivityIndicator accessibilityLabel="En cours" color={colors.palette.white} />
          ) : (
            <>
              <Text style={styles.checkoutCount}>{articleCountText(count)}</Text>
              <Text style={styles.checkoutLabel}>Ajouter à la commande</Text>
              <Text style={styles.checkoutTotal}>{formatMoney(cartTotal(cart))}</Text>
            </>
          )}
        </Pressable>
      ) : (
        <Pressable
          accessibilityRole="button"
          testID="cart-checkout"
          onPress={checkout}
          style={styles.checkout}
        >
          <Text style={styles.checkoutCount}>{articleCountText(count)}</Text>
          <Text style={styles.checkoutLabel}>Encaisser</Text>
          <Text style={styles.checkoutTotal}>{formatMoney(cartTotal(cart))}</Text>
        </Pressable>
      )}
    </View>
  );
}

const styles = StyleSheet.create({
  cartBar: {
    maxHeight: 240,
    backgroundColor: POS_COLORS.card,
    borderTopWidth: 1,
    borderTopColor: POS_COLORS.border,
    paddingHorizontal: 12,
    paddingTop: 8,
    paddingBottom: 10,
    gap: 8,
  },
  cartLines: { maxHeight: 120 },
  cartLine: { flexDirection: "row", alignItems: "center", gap: 10, paddingVertical: 3 },
  minus: {
    width: 30,
    height: 30,
    borderRadius: 15,
    backgroundColor: colors.palette.gray100,
    alignItems: "center",
    justifyContent: "center",
  },
  minusText: { fontSize: 18, fontWeight: "700", color: POS_COLORS.text },
  cartLineText: { flex: 1 },
  cartLineName: { fontSize: 14, fontWeight: "600", color: POS_COLORS.text },
  cartLineOptions: { fontSize: 12, color: POS_COLORS.muted },
  cartLineAmount: { fontSize: 14, fontWeight: "600", color: POS_COLORS.text },
  checkout: {
    flexDirection: "row",
    alignItems: "center",
    justifyContent: "space-between",
    backgroundColor: POS_COLORS.brand,
    borderRadius: 12,
    paddingHorizontal: 16,
    paddingVertical: 14,
  },
  checkoutCount: { color: colors.onTint, fontSize: 14, opacity: 0.9 },
  checkoutLabel: { color: colors.onTint, fontSize: 17, fontWeight: "700" },
  checkoutTotal: { color: colors.onTint, fontSize: 16, fontWeight: "700" },
  dimmed: { opacity: 0.4 },
});
