/** The stock of the active store: levels, what to buy again, and (for an administrator) the administration. */
import { useIsFocused } from "@react-navigation/native";
import { useEffect, useRef, useState } from "react";
import {
  type LayoutChangeEvent,
  Pressable,
  RefreshControl,
  ScrollView,
  StyleSheet,
  Text,
  View,
} from "react-native";
import { ListState } from "@/components/ListState";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import type { ShoppingLine, StockLevel, UnitDefinitions } from "@/models/stock";
import { formatStockQuantity, levelBar, noMatchText } from "@/models/stockFormat";
import {
  type SheetIngredient,
  type StockScreenTab,
  sheetFromLevel,
  sheetFromShopping,
  stockTabs,
} from "@/models/stockMovement";
import { useServerLoad } from "@/queries/core";
import { shoppingListQuery, stockLevelsQuery, unitsQuery } from "@/queries/stock";
import { StockAdminSection } from "./StockAdminSection";
import { StockMovementSheet } from "./StockMovementSheet";
import { LoadMore, SearchBox, STOCK_COLORS, stockStyles } from "./stockParts";
import { type SearchPaginate, useSearchPaginate } from "./useSearchPaginate";

type LoadReason = "focus" | "tab" | "pull" | "save";

export function StockScreen() {
  const { activeStore } = usePos();
  if (!activeStore) return null;
  // A new store starts a new screen: nothing of the previous store is shown while its lists load.
  return <StockOfStore key={activeStore.id} storeId={activeStore.id} />;
}

function StockOfStore({ storeId }: { storeId: string }) {
  const { currentUser } = useAuth();
  const isAdmin = currentUser?.role === "ADMIN";
  const focused = useIsFocused();
  const [tab, setTab] = useState<StockScreenTab>("stock");
  const [load, setLoad] = useState<{ n: number; reason: LoadReason }>({ n: 1, reason: "focus" });
  const [sheet, setSheet] = useState<SheetIngredient | null>(null);
  const again = (reason: LoadReason) => setLoad((l) => ({ n: l.n + 1, reason }));

  // Each time the tab comes back into view the lists are asked again.
  const wasFocused = useRef(focused);
  useEffect(() => {
    if (focused && !wasFocused.current) setLoad((l) => ({ n: l.n + 1, reason: "focus" }));
    wasFocused.current = focused;
  }, [focused]);

  // Three loads, each with its own failure: the levels, what to buy again, and the units.
  const levelsLoad = useServerLoad(stockLevelsQuery(storeId), { initial: [] as StockLevel[] });
  const shoppingLoad = useServerLoad(shoppingListQuery(storeId), { initial: [] as ShoppingLine[] });
  const unitsLoad = useServerLoad(unitsQuery, { initial: null as UnitDefinitions | null });
  const asked = useRef(load.n);
  const reloads = [levelsLoad.reload, shoppingLoad.reload, unitsLoad.reload];
  const reloadAll = useRef(reloads);
  reloadAll.current = reloads;
  useEffect(() => {
    if (asked.current === load.n) return;
    asked.current = load.n;
    for (const reload of reloadAll.current) reload();
  }, [load.n]);
  const levels = levelsLoad.data;
  const shopping = shoppingLoad.data;
  const lists = {
    error: levelsLoad.error ?? shoppingLoad.error ?? unitsLoad.error,
    loading: levelsLoad.loading || shoppingLoad.loading || unitsLoad.loading,
    loaded: levelsLoad.loaded && shoppingLoad.loaded,
  };
  const levelSearch = useSearchPaginate(levels, (l) => l.name);
  const shoppingSearch = useSearchPaginate(shopping, (l) => l.ingredientName);

  const shownTab: StockScreenTab = tab === "manage" && !isAdmin ? "stock" : tab;
  const chooseTab = (next: StockScreenTab) => {
    setTab(next);
    if (next !== "manage" && next !== shownTab) again("tab");
  };
  const focusLoading = lists.loading && load.reason !== "pull";
  const refreshing = lists.loading && load.reason === "pull";

  return (
    <View style={styles.screen} testID="stock-screen">
      <View style={styles.header}>
        <Text accessibilityRole="header" style={styles.title}>
          Stock
        </Text>
        <View style={styles.tabs} accessibilityRole="tablist">
          {stockTabs(isAdmin, shopping.length).map((t) => (
            <Pressable
              key={t.key}
              accessibilityRole="tab"
              accessibilityState={{ selected: t.key === shownTab }}
              onPress={() => chooseTab(t.key)}
              style={[styles.tab, t.key === shownTab && styles.tabOn]}
              testID={`stock-tab-${t.key}`}
            >
              <Text style={[styles.tabText, t.key === shownTab && styles.tabTextOn]}>{t.label}</Text>
            </Pressable>
          ))}
        </View>
      </View>

      {shownTab === "manage" ? (
        <ScrollView
          contentContainerStyle={[styles.content, styles.narrow]}
          keyboardShouldPersistTaps="handled"
        >
          <StockAdminSection storeId={storeId} />
        </ScrollView>
      ) : (
        <ScrollView
          contentContainerStyle={styles.content}
          keyboardShouldPersistTaps="handled"
          refreshControl={
            <RefreshControl
              refreshing={refreshing}
              onRefresh={() => again("pull")}
              colors={[STOCK_COLORS.brand]}
            />
          }
        >
          {/* A failed load says so; the lists of the last load that came stay under it. */}
          <ListState
            load={{ ...lists, loading: focusLoading, reload: () => again("focus") }}
            empty={!lists.loaded && levels.length === 0 && shopping.length === 0}
            keepOnFailure
            spinnerColor={STOCK_COLORS.brand}
            testID="stock-lists"
          >
            {shownTab === "stock" ? (
              <LevelList
                search={levelSearch}
                total={levels.length}
                isAdmin={isAdmin}
                onOpen={(l) => setSheet(sheetFromLevel(l))}
              />
            ) : (
              <ShoppingList
                search={shoppingSearch}
                total={shopping.length}
                onOpen={(line) => setSheet(sheetFromShopping(line, levels))}
              />
            )}
          </ListState>
        </ScrollView>
      )}

      {sheet ? (
        <StockMovementSheet
          storeId={storeId}
          ingredient={sheet}
          units={unitsLoad.data}
          isAdmin={isAdmin}
          onClose={() => setSheet(null)}
          onSaved={() => again("save")}
        />
      ) : null}
    </View>
  );
}

type Search<T> = SearchPaginate<T>;

const CARD_MIN = 260;
const CARD_GAP = 12;

/** Cards of one width in rows: as many columns as fit, the last row as wide as the others. */
function useCardGrid() {
  const [width, setWidth] = useState(0);
  const columns = Math.max(1, Math.floor((width + CARD_GAP) / (CARD_MIN + CARD_GAP)));
  const cardWidth = width > 0 ? Math.floor((width - CARD_GAP * (columns - 1)) / columns) : undefined;
  return {
    onLayout: (e: LayoutChangeEvent) => setWidth(e.nativeEvent.layout.width),
    card: cardWidth ? { width: cardWidth } : styles.cardFallback,
  };
}

function LevelList({
  search,
  total,
  isAdmin,
  onOpen,
}: {
  search: Search<StockLevel>;
  total: number;
  isAdmin: boolean;
  onOpen: (level: StockLevel) => void;
}) {
  const grid = useCardGrid();
  if (total === 0)
    return (
      <Text style={stockStyles.empty}>
        {isAdmin
          ? 'Aucun ingrédient configuré. Ajoutez-en depuis l\'onglet "Gérer".'
          : "Aucun ingrédient configuré."}
      </Text>
    );
  return (
    <>
      {search.searchable ? <SearchBox value={search.query} onChange={search.setQuery} /> : null}
      {search.totalFiltered === 0 ? <Text style={stockStyles.empty}>{noMatchText(search.query)}</Text> : null}
      <View style={styles.grid} onLayout={grid.onLayout}>
        {search.visibleItems.map((level) => (
          <Pressable
            key={level.ingredientId}
            accessibilityRole="button"
            onPress={() => onOpen(level)}
            style={[styles.card, grid.card]}
            testID={`stock-level-${level.name}`}
          >
            <View style={styles.cardHead}>
              <Text style={styles.name}>{level.name}</Text>
              {level.isLow ? <Text style={styles.badge}>Stock faible</Text> : null}
            </View>
            <StockLevelBar level={level} />
            <Text style={styles.quantity} testID="stock-level-quantity">
              {formatStockQuantity(level.displayQuantity, level.displayUnit)}
            </Text>
            {level.supplier ? <Text style={stockStyles.muted}>🚚 {level.supplier.name}</Text> : null}
          </Pressable>
        ))}
      </View>
      {search.hasMore ? <LoadMore onPress={search.loadMore} /> : null}
    </>
  );
}

function ShoppingList({
  search,
  total,
  onOpen,
}: {
  search: Search<ShoppingLine>;
  total: number;
  onOpen: (line: ShoppingLine) => void;
}) {
  const grid = useCardGrid();
  if (total === 0)
    return (
      <Text style={stockStyles.empty}>
        Rien à racheter pour le moment — tous les stocks sont au-dessus du seuil.
      </Text>
    );
  return (
    <>
      {search.searchable ? <SearchBox value={search.query} onChange={search.setQuery} /> : null}
      {search.totalFiltered === 0 ? <Text style={stockStyles.empty}>{noMatchText(search.query)}</Text> : null}
      <View style={styles.grid} onLayout={grid.onLayout}>
        {search.visibleItems.map((line) => (
          <Pressable
            key={line.ingredientId}
            accessibilityRole="button"
            onPress={() => onOpen(line)}
            style={[styles.card, grid.card]}
            testID={`stock-shopping-${line.ingredientName}`}
          >
            <View style={styles.cardHead}>
              <Text style={styles.name}>{line.ingredientName}</Text>
              <Text style={styles.badge}>À racheter</Text>
            </View>
            <Text style={styles.quantity}>
              Suggéré : {formatStockQuantity(line.suggestedQuantity, line.suggestedUnit)}
            </Text>
            {line.supplier ? (
              <Text style={stockStyles.muted}>
                🚚 {line.supplier.name}
                {line.supplier.phone ? ` · ${line.supplier.phone}` : ""}
              </Text>
            ) : null}
          </Pressable>
        ))}
      </View>
      {search.hasMore ? <LoadMore onPress={search.loadMore} /> : null}
    </>
  );
}

export function StockLevelBar({ level }: { level: StockLevel }) {
  const bar = levelBar(level);
  return (
    <View style={styles.track}>
      <View
        testID="stock-level-fill"
        style={[styles.fill, { width: `${bar.widthPercent}%`, backgroundColor: bar.colour }]}
      />
    </View>
  );
}

const styles = StyleSheet.create({
  screen: { flex: 1, backgroundColor: STOCK_COLORS.page },
  header: {
    backgroundColor: STOCK_COLORS.header,
    paddingHorizontal: 20,
    paddingTop: 16,
    paddingBottom: 12,
    borderBottomWidth: 1,
    borderBottomColor: STOCK_COLORS.border,
  },
  title: { fontSize: 22, fontWeight: "800", color: STOCK_COLORS.text, marginBottom: 10 },
  tabs: { flexDirection: "row", gap: 8 },
  tab: {
    borderRadius: 18,
    paddingHorizontal: 16,
    paddingVertical: 8,
    backgroundColor: STOCK_COLORS.card,
    borderWidth: 1,
    borderColor: STOCK_COLORS.border,
  },
  tabOn: { backgroundColor: STOCK_COLORS.brand, borderColor: STOCK_COLORS.brand },
  tabText: { fontWeight: "700", color: STOCK_COLORS.body },
  tabTextOn: { color: STOCK_COLORS.white },
  content: { padding: 16, paddingBottom: 40 },
  narrow: { width: "100%", maxWidth: 960, alignSelf: "center" },
  grid: { flexDirection: "row", flexWrap: "wrap", gap: CARD_GAP },
  card: {
    backgroundColor: STOCK_COLORS.card,
    borderRadius: 12,
    padding: 14,
    gap: 8,
    borderWidth: 1,
    borderColor: STOCK_COLORS.border,
  },
  cardFallback: { flexGrow: 1, flexBasis: CARD_MIN },
  cardHead: { flexDirection: "row", alignItems: "center", gap: 8 },
  name: { flex: 1, fontSize: 15, fontWeight: "800", color: STOCK_COLORS.text },
  badge: {
    backgroundColor: STOCK_COLORS.red,
    color: STOCK_COLORS.white,
    fontSize: 11,
    fontWeight: "800",
    paddingHorizontal: 8,
    paddingVertical: 3,
    borderRadius: 10,
    overflow: "hidden",
  },
  quantity: { fontSize: 15, fontWeight: "600", color: STOCK_COLORS.text },
  track: { height: 8, borderRadius: 4, backgroundColor: STOCK_COLORS.border, overflow: "hidden" },
  fill: { height: 8, borderRadius: 4 },
});
