import { useNavigation } from "@react-navigation/native";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { ActivityIndicator, FlatList, Pressable, StyleSheet, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { useBinding } from "@/hooks/useBinding";
import type { Device } from "@/models/device";
import {
  activeFilterCount,
  appendPage,
  belongsToList,
  DEFAULT_FILTERS,
  filterToggleLabel,
  mergePoll,
  ORDER_LIST_POLL_MS,
  ORDER_PAGE_SIZE,
  type OrderFilters,
  pageMayHaveMore,
  pendingCount,
  replaceOrder,
  updateShown,
  visibleOrders,
} from "@/models/orderList";
import type { Order } from "@/models/sale";
import { setPendingOrdersCount } from "@/navigators/pendingOrders";
import { loadFailureText, useAction, useServerLoad, useSessionClient } from "@/queries/core";
import {
  devicesQuery,
  firstOrderPageQuery,
  orderPageQuery,
  orderPollQuery,
  orderWrites,
  type PageAnswer,
} from "@/queries/orders";
import { colors } from "@/theme/colors";
import { OrderCard } from "./OrderCard";
import { OrderDetailSheet } from "./OrderDetailSheet";
import { OrderFiltersBar } from "./OrderFilters";

const BRAND = colors.palette.primary500;

export interface OrdersScreenProps {
  onPendingCountChange?: (count: number) => void;
  route?: { params?: { orderId?: string } };
}

export function OrdersScreen({ onPendingCountChange = setPendingOrdersCount, route }: OrdersScreenProps) {
  const { currentUser } = useAuth();
  const { activeStore, accessibleStores, loadAccessibleStores } = usePos();
  const navigation = useNavigation();
  const isAdmin = currentUser?.role === "ADMIN";

  const [filters, setFilters] = useState<OrderFilters>(DEFAULT_FILTERS);
  const storeId = isAdmin ? filters.storeId : (activeStore?.id ?? null);
  const deviceId = filters.deviceId;
  const [list, setList] = useState<Order[]>([]);
  // The list last drawn.
  const listRef = useRef(list);
  listRef.current = list;
  const [loadedCount, setLoadedCount] = useState(0);
  const [hasMore, setHasMore] = useState(false);
  const [panelOpen, setPanelOpen] = useState(false);
  const [selected, setSelected] = useState<Order | null>(null);
  const [refreshTick, setRefreshTick] = useState(0);
  const pendingRef = useRef(onPendingCountChange);
  pendingRef.current = onPendingCountChange;
  const filterKey = `${storeId ?? ""}|${deviceId ?? ""}`;
  // The loaded list belongs to its filters and to its first load: "↻" starts a new list.
  const listBinding = useBinding(filterKey, null);
  // An order asked for by id opens only while the sheet shows what it showed when it was asked.
  const sheetBinding = useBinding(selected?.id ?? null, null);

  const { queryClient } = useSessionClient();
  // The first page of this store and till, for this opening of the list ("↻" opens it afresh).
  const first = useServerLoad<PageAnswer | null>(firstOrderPageQuery(storeId, deviceId, refreshTick), {
    initial: null,
    fallbackError: "Erreur inconnue",
  });
  // Another store or till: nothing of the list left behind is shown or counted, even when its first
  // load fails.
  const shownKey = useRef(filterKey);
  useEffect(() => {
    if (shownKey.current === filterKey) return;
    shownKey.current = filterKey;
    setList([]);
    setLoadedCount(0);
    setHasMore(false);
  }, [filterKey]);
  useEffect(() => {
    if (!first.data) return;
    setList(first.data.page);
    setLoadedCount(first.data.page.length);
    setHasMore(pageMayHaveMore(first.data.page));
    pendingRef.current(pendingCount(first.data.page));
  }, [first.data]);

  // A failed poll's text, shown over the list it keeps, cleared by the next answer applied.
  const [pollError, setPollError] = useState<{ key: string; text: string } | null>(null);
  const [pollRetrying, setPollRetrying] = useState(false);
  // What the screen last drew of them: an answer sets only what it changes (even a state set to what
  // it holds may draw the screen once more).
  const pollShown = useRef({ pollError, pollRetrying });
  pollShown.current = { pollError, pollRetrying };
  // A poll answered while the list shows its failure: the back-end is back, so the list loads again
  // by itself (its failure stays until that answer).
  const firstFailed = useRef(false);
  firstFailed.current = first.error !== null;
  const reloadFirst = useRef(first.reload);
  reloadFirst.current = first.reload;
  // Each poll asks its own page, numbered within the filters it was asked for, without waiting for
  // the previous one (a slow link never starves the poll): an answer is applied unless a newer
  // poll's was, and only to the list it was asked for. A poll draws nothing by itself: its tick is
  // no state, and an answer that changes nothing leaves the list as it was (`mergePoll`).
  const pollAsked = useRef({ key: filterKey, n: 0 });
  const pollApplied = useRef({ key: filterKey, n: 0 });
  const askPoll = useRef(() => {});
  askPoll.current = () => {
    const key = filterKey;
    if (pollAsked.current.key !== key) pollAsked.current = { key, n: 0 };
    pollAsked.current.n += 1;
    const n = pollAsked.current.n;
    if (pollApplied.current.key !== key) pollApplied.current = { key, n: 0 };
    const query = orderPollQuery(storeId, deviceId, n);
    const applies = () => {
      const applied = pollApplied.current;
      if (shownKey.current !== key || applied.key !== key || n <= applied.n) return false;
      applied.n = n;
      if (pollShown.current.pollRetrying) setPollRetrying(false);
      return true;
    };
    queryClient.fetchQuery<PageAnswer>({ queryKey: query.key, queryFn: query.load, gcTime: 0 }).then(
      ({ page }) => {
        if (!applies()) return;
        if (pollShown.current.pollError !== null) setPollError(null);
        // Against the list last drawn, likewise.
        if (mergePoll(listRef.current, page) !== listRef.current)
          setList((loaded) => mergePoll(loaded, page));
        pendingRef.current(pendingCount(page));
        if (firstFailed.current) reloadFirst.current();
      },
      // A failed poll keeps the list as it is, under its failure; the next one asks again.
      (error: unknown) => {
        if (applies()) setPollError({ key, text: loadFailureText(error) });
      },
    );
  };
  // The poll starts with the first load of a store and device, and starts again when they change.
  useEffect(() => {
    pollAsked.current = { key: filterKey, n: 0 };
    const timer = setInterval(() => askPoll.current(), ORDER_LIST_POLL_MS);
    return () => clearInterval(timer);
  }, [filterKey]);
  const shownPollError = pollError?.key === filterKey ? pollError.text : null;
  // "Réessayer" under a failed poll asks the next one at once, keeping the list shown.
  const retryPoll = () => {
    setPollRetrying(true);
    askPoll.current();
  };

  const devices = useServerLoad<Device[]>(devicesQuery(storeId), { initial: [], keepData: true });

  useEffect(() => {
    if (isAdmin && accessibleStores.length === 0) loadAccessibleStores().catch(() => {});
  }, [isAdmin, accessibleStores.length, loadAccessibleStores]);

  const more = useAction(
    () => {
      const query = orderPageQuery({ storeId, deviceId, limit: ORDER_PAGE_SIZE, skip: loadedCount });
      return queryClient.fetchQuery<Order[]>({ queryKey: query.key, queryFn: query.load, gcTime: 0 });
    },
    listBinding,
    {
      key: ["orders", filterKey, "more"],
      done: (page) => {
        if (page.length < ORDER_PAGE_SIZE) setHasMore(false);
        if (page.length > 0) {
          setLoadedCount((n) => n + page.length);
          setList((loaded) => appendPage(loaded, page));
        } else setHasMore(false);
      },
      // A failed page can be asked again.
      failed: () => {},
    },
  );
  const loadMore = () => {
    if (hasMore && !more.busy) void more.run();
  };

  const refresh = () => {
    // The list shown stays, under the failure if there is one, until the new first page replaces it.
    listBinding.renew();
    setPollError(null);
    setRefreshTick((n) => n + 1);
  };

  // A changed order refreshes its row; the sheet shows it only while that order is still the one open.
  const onUpdated = useCallback((order: Order) => {
    setSelected((shown) => (shown?.id === order.id ? order : shown));
    // Only the row it holds changes: an answer for an order of another store or till adds nothing.
    setList((loaded) => {
      if (!loaded.some((o) => o.id === order.id)) return loaded;
      const next = updateShown(loaded, order);
      pendingRef.current(pendingCount(next));
      return next;
    });
  }, []);

  // An order asked for by id from another screen: opened once per request, then the parameter cleared.
  // Its row is refreshed in any case; the sheet opens on it (or on the row held, when the order cannot
  // be read) only while it shows what it showed when it was asked.
  const filtersRef = useRef({ storeId, deviceId });
  filtersRef.current = { storeId, deviceId };
  const openRouted = useAction(
    async (id: string) => {
      const order = await orderWrites.read(id);
      const { storeId: shownStore, deviceId: shownDevice } = filtersRef.current;
      setList((loaded) =>
        belongsToList(order, shownStore, shownDevice)
          ? replaceOrder(loaded, order)
          : updateShown(loaded, order),
      );
      return order;
    },
    sheetBinding,
    {
      key: ["orders", "routed", "open"],
      done: (order) => setSelected(order),
      failed: (_, id) => {
        const held = listRef.current.find((o) => o.id === id);
        if (held) setSelected(held);
      },
    },
  );
  const routedId = route?.params?.orderId;
  const lastRouted = useRef<string | null>(null);
  useEffect(() => {
    if (!routedId) {
      lastRouted.current = null;
      return;
    }
    if (routedId === lastRouted.current) return;
    lastRouted.current = routedId;
    // A newer request, or an order opened or closed meanwhile, takes the sheet from this one.
    sheetBinding.renew();
    void openRouted.run(routedId);
    const nav = navigation as unknown as {
      navigate?: (name: string) => void;
      setParams?: (params: object) => void;
    };
    nav.navigate?.("OrdersTab");
    nav.setParams?.({ orderId: undefined });
  }, [routedId, navigation, sheetBinding, openRouted.run]);

  const now = new Date();
  const visible = useMemo(() => visibleOrders(list, filters, new Date()), [list, filters]);
  const titleBadge = pendingCount(list);
  const set = (patch: Partial<OrderFilters>) => setFilters((f) => ({ ...f, ...patch }));
  const toggleFilled = panelOpen || activeFilterCount(filters) > 0;
  const loading = first.loading;

  return (
    <View style={styles.screen} testID="orders-screen">
      <View style={styles.titleRow}>
        <Text accessibilityRole="header" style={styles.title}>
          Commandes
        </Text>
        {titleBadge > 0 ? (
          <View style={styles.titleBadge} testID="orders-title-badge">
            <Text style={styles.titleBadgeText}>{titleBadge}</Text>
          </View>
        ) : null}
        <View style={styles.spacer} />
        <Pressable
          accessibilityRole="button"
          onPress={refresh}
          disabled={loading}
          style={[styles.iconButton, loading && styles.faded]}
          accessibilityLabel="Actualiser"
          testID="orders-refresh"
        >
          <Text style={styles.iconText}>↻</Text>
        </Pressable>
        <Pressable
          accessibilityRole="button"
          accessibilityState={{ expanded: panelOpen }}
          onPress={() => setPanelOpen((open) => !open)}
          style={[styles.toggle, toggleFilled && styles.toggleFilled]}
          testID="orders-filters-toggle"
        >
          <Text style={[styles.toggleText, toggleFilled && styles.toggleTextFilled]}>
            {filterToggleLabel(filters)}
          </Text>
        </Pressable>
      </View>

      <OrderFiltersBar
        filters={filters}
        set={set}
        list={list}
        isAdmin={isAdmin}
        accessibleStores={accessibleStores}
        panelOpen={panelOpen}
        devices={devices.data}
        now={now}
      />

      <View style={styles.body}>
        {loading && list.length === 0 ? (
          <ActivityIndicator
            accessibilityLabel="En cours"
            color={BRAND}
            style={styles.centre}
            testID="orders-spinner"
          />
        ) : (
          // A failed first load shows in place of the list until the next one ("↻" or "Réessayer"); a
          // failed poll shows over the list it keeps.
          <ListState
            load={
              first.error === null && shownPollError !== null
                ? { error: shownPollError, loading: pollRetrying, reload: retryPoll }
                : { ...first, reload: refresh }
            }
            empty={false}
            testID="orders-list"
          >
            <FlatList
              data={visible}
              keyExtractor={(order) => order.id}
              renderItem={({ item }) => (
                <OrderCard order={item} now={now} onPress={() => setSelected(item)} />
              )}
              onEndReached={loadMore}
              onEndReachedThreshold={0.3}
              contentContainerStyle={styles.listContent}
              ListEmptyComponent={
                first.error === null ? <Text style={styles.empty}>Aucune commande</Text> : null
              }
              ListFooterComponent={
                more.busy ? (
                  <ActivityIndicator accessibilityLabel="En cours" color={BRAND} />
                ) : hasMore ? (
                  <Pressable
                    accessibilityRole="button"
                    onPress={loadMore}
                    style={styles.more}
                    testID="orders-more"
                  >
                    <Text style={styles.moreText}>Voir plus</Text>
                  </Pressable>
                ) : null
              }
            />
          </ListState>
        )}
      </View>

      {selected ? (
        <OrderDetailSheet order={selected} onClose={() => setSelected(null)} onUpdated={onUpdated} />
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  screen: { flex: 1, backgroundColor: colors.palette.gray50 },
  titleRow: {
    flexDirection: "row",
    alignItems: "center",
    paddingHorizontal: 16,
    paddingTop: 16,
    paddingBottom: 8,
  },
  title: { fontSize: 22, fontWeight: "700", color: colors.palette.gray900 },
  titleBadge: {
    marginLeft: 8,
    backgroundColor: colors.palette.red500,
    borderRadius: 10,
    paddingHorizontal: 8,
    minWidth: 20,
    alignItems: "center",
  },
  titleBadgeText: { color: colors.palette.white, fontWeight: "700", fontSize: 12 },
  spacer: { flex: 1 },
  iconButton: { paddingHorizontal: 12, paddingVertical: 6, marginRight: 8 },
  iconText: { fontSize: 20, color: colors.palette.gray900 },
  faded: { opacity: 0.4 },
  toggle: { borderWidth: 1, borderColor: BRAND, borderRadius: 16, paddingHorizontal: 12, paddingVertical: 6 },
  toggleFilled: { backgroundColor: BRAND },
  toggleText: { color: BRAND, fontWeight: "600" },
  toggleTextFilled: { color: colors.palette.white },
  body: { flex: 1 },
  centre: { marginTop: 40 },
  empty: { color: colors.palette.gray500, textAlign: "center", marginTop: 40 },
  listContent: { padding: 16, paddingBottom: 32 },
  more: { alignSelf: "center", padding: 12 },
  moreText: { color: BRAND, fontWeight: "700" },
});
