/** The menu's category chips and the grid of its items. */
import type { RefObject } from "react";
import { ActivityIndicator, ScrollView, StyleSheet, Text, View } from "react-native";
import { ListState, type ListStateProps } from "@/components/ListState";
import { Radio, RadioGroup } from "@/components/RadioGroup";
import { ALL_CHIP, GRID } from "@/models/cart";
import type { Category, MenuItem } from "@/models/catalogue";
import { colors } from "@/theme/colors";
import { MenuItemTile } from "./MenuItemTile";
import { POS_COLORS } from "./Sheet";

/** The chip row (one radio per category, "Tout" first) above the grid of the items shown. */
export function MenuGrid({
  categories,
  chip,
  setSelectedChip,
  items,
  menuPending,
  load,
  columns,
  tileWidth,
  perItem,
  tap,
  grid,
}: {
  categories: Category[];
  chip: string | null;
  setSelectedChip: (chip: string | null) => void;
  items: MenuItem[];
  menuPending: boolean;
  /** The menu's load: a failure shows with "Réessayer", above the items of the last answer. */
  load: ListStateProps["load"];
  columns: number;
  tileWidth: number;
  perItem: Map<string, number>;
  tap: (item: MenuItem) => void;
  grid: RefObject<ScrollView | null>;
}) {
  return (
    <>
      <View>
        <ScrollView horizontal showsHorizontalScrollIndicator={false}>
          <RadioGroup label="Catégories" style={styles.chips}>
            {[{ id: ALL_CHIP, name: "Tout" }, ...categories].map((category) => {
              const selected = category.id === chip;
              return (
                <Radio
                  key={category.id ?? "all"}
                  chosen={selected}
                  onPress={() => setSelectedChip(category.id)}
                  style={[styles.chip, selected && styles.chipSelected]}
                >
                  <Text style={[styles.chipText, selected && styles.chipTextSelected]}>{category.name}</Text>
                </Radio>
              );
            })}
          </RadioGroup>
        </ScrollView>
      </View>

      <ScrollView ref={grid} style={styles.gridScroll} contentContainerStyle={styles.grid} key={columns}>
        {load.error !== null ? (
          <View style={styles.failure}>
            <ListState load={load} empty testID="menu-grid" />
          </View>
        ) : null}
        {menuPending ? (
          <View style={styles.gridLoading} accessibilityRole="progressbar" aria-label="Chargement du menu">
            <ActivityIndicator accessibilityLabel="En cours" color={POS_COLORS.brand} />
            <Text style={styles.empty}>Chargement du menu…</Text>
          </View>
        ) : items.length === 0 ? (
          load.error !== null ? null : (
            <Text style={styles.empty}>Aucun article disponible</Text>
          )
        ) : (
          items.map((item) => (
            <MenuItemTile
              key={item.id}
              item={item}
              width={tileWidth}
              quantity={perItem.get(item.id) ?? 0}
              onPress={() => tap(item)}
            />
          ))
        )}
      </ScrollView>
    </>
  );
}

const styles = StyleSheet.create({
  chips: { flexDirection: "row", paddingHorizontal: GRID.padding, paddingVertical: 10, gap: 8 },
  chip: {
    paddingHorizontal: 14,
    paddingVertical: 7,
    borderRadius: 16,
    backgroundColor: POS_COLORS.card,
    borderWidth: 1,
    borderColor: POS_COLORS.border,
  },
  chipSelected: { backgroundColor: POS_COLORS.brand, borderColor: POS_COLORS.brand },
  chipText: { fontSize: 14, color: POS_COLORS.text },
  chipTextSelected: { color: colors.onTint, fontWeight: "700" },
  gridScroll: { flex: 1 },
  grid: {
    flexDirection: "row",
    flexWrap: "wrap",
    padding: GRID.padding,
    paddingTop: 0,
    columnGap: GRID.gap,
    rowGap: GRID.gap,
  },
  empty: { flex: 1, textAlign: "center", color: POS_COLORS.muted, fontSize: 15, marginTop: 40 },
  failure: { width: "100%" },
  gridLoading: { flex: 1, alignItems: "center", marginTop: 40, gap: 8 },
});
