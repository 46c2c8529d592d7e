import { Image, Pressable, StyleSheet, Text, View } from "react-native";
import { formatMoney, hasUndeliverableOption, tileImageUrl } from "@/models/cart";
import type { MenuItem } from "@/models/catalogue";
import { colors } from "@/theme/colors";
import { POS_COLORS } from "./Sheet";

/**
 * One article of the grid: picture (or pale block), cart badge, delivery badge, name and price. It
 * is named by what it shows, its name and price first (the badges, laid over the picture, come
 * after them in the page), so a spoken "Coca 33 cl" finds it.
 */
export function MenuItemTile(props: {
  item: MenuItem;
  width: number;
  quantity: number;
  onPress: () => void;
}) {
  const { item, width, quantity } = props;
  const imageUrl = tileImageUrl(item);
  const mediaHeight = width / 1.3;
  return (
    <Pressable
      accessibilityRole="button"
      testID={`tile-${item.id}`}
      onPress={props.onPress}
      style={({ pressed }) => [styles.tile, { width }, pressed && styles.pressed]}
    >
      {imageUrl ? (
        <Image
          source={{ uri: imageUrl }}
          style={[styles.media, { height: mediaHeight }]}
          resizeMode="cover"
        />
      ) : (
        <View style={[styles.media, styles.pale, { height: mediaHeight }]} />
      )}
      <View style={styles.text}>
        <Text style={styles.name} numberOfLines={2}>
          {item.name}
        </Text>
        <Text style={styles.price}>{formatMoney(item.price)}</Text>
      </View>
      {quantity > 0 ? (
        <View style={styles.count} accessibilityLabel={`${quantity} dans le panier`}>
          <Text style={styles.countText}>{quantity}</Text>
        </View>
      ) : null}
      {hasUndeliverableOption(item) ? (
        <View style={styles.delivery}>
          <Text style={styles.deliveryText}>🚫 livraison</Text>
        </View>
      ) : null}
    </Pressable>
  );
}

const styles = StyleSheet.create({
  tile: {
    backgroundColor: POS_COLORS.card,
    borderRadius: 12,
    overflow: "hidden",
    borderWidth: 1,
    borderColor: POS_COLORS.border,
  },
  pressed: { opacity: 0.75 },
  media: { width: "100%" },
  pale: { backgroundColor: POS_COLORS.pale },
  count: {
    position: "absolute",
    top: 6,
    right: 6,
    minWidth: 24,
    height: 24,
    borderRadius: 12,
    paddingHorizontal: 6,
    backgroundColor: POS_COLORS.brand,
    alignItems: "center",
    justifyContent: "center",
  },
  countText: { color: colors.onTint, fontSize: 12, fontWeight: "700" },
  delivery: {
    position: "absolute",
    top: 6,
    left: 6,
    borderRadius: 8,
    paddingHorizontal: 6,
    paddingVertical: 2,
    backgroundColor: colors.palette.white92,
  },
  deliveryText: { fontSize: 10, color: POS_COLORS.text },
  text: { paddingHorizontal: 6, paddingVertical: 8, alignItems: "center", gap: 4 },
  // Two lines of 17 fill the reserved height exactly: no sliver of a third line under the "…".
  name: {
    fontSize: 13,
    lineHeight: 17,
    fontWeight: "600",
    color: POS_COLORS.text,
    textAlign: "center",
    minHeight: 34,
  },
  price: { fontSize: 13, fontWeight: "700", color: POS_COLORS.brand },
});
