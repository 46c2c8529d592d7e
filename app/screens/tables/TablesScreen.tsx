import { useIsFocused, useNavigation } from "@react-navigation/native";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Pressable, ScrollView, StyleSheet, Text, useWindowDimensions, View } from "react-native";
import { useSafeAreaInsets } from "react-native-safe-area-context";
import { ListState } from "@/components/ListState";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { useBinding } from "@/hooks/useBinding";
import { useShiftLetGo } from "@/hooks/useShiftLetGo";
import { isOpenShift } from "@/models/shift";
import { planTableSlots } from "@/models/tablePlanner";
import { isTableOccupied, type QueueEntry, type Reservation, type Table } from "@/models/tables";
import { visibleTabs } from "@/navigators/tabVisibility";
import { errorText, type LoadState, useAction, useServerLoad, useSessionClient } from "@/queries/core";
import {
  type OpenOrderSummary,
  queueQuery,
  reservationsQuery,
  tablesOfStore,
  tablesQuery,
} from "@/queries/tables";
import { ShiftOpenScreen } from "@/screens/ShiftOpenScreen";
import { reminderAnnouncementText, speak } from "@/utils/announcements";
import { getSyncedNow, syncServerClock } from "@/utils/serverClock";
import { QueueColumn } from "./QueueColumn";
import { OrderPicker, type StartRun, TableCard } from "./TableCards";
import {
  CLOCK_SYNC_MS,
  DEFAULT_PLAY_CHOICE,
  dueReminders,
  formatDurationShort,
  formatTimeOfDay,
  localDateOf,
  TABLES_RELOAD_MS,
  TABLES_TICK_MS,
} from "./tablesRules";
import { ActionButton, CenteredSheet, DurationChips, LinkButton, T } from "./tablesUi";

/** An open order picker: what choosing an order does, and its title. */
export interface OrderPickerState {
  onPick: (order: OpenOrderSummary) => Promise<unknown> | undefined;
  /** True: the picker stays open until the pick's request is over. */
  waitForPick: boolean;
}

export interface TableChooserState {
  name: string;
  onPick: (table: Table) => void;
}

/** What the table cards and the queue column need from the screen. */
export interface TablesScreenContext {
  storeId: string;
  shiftId: string | undefined;
  deviceId: string | undefined;
  /** False when the till holds no open shift: the shift opening is shown instead. */
  requireShift: () => boolean;
  /**
   * A start refused because this till's shift is gone lets the shift go and shows the opening, and
   * answers true (the shift's alert told it); any other refusal is left to the caller.
   */
  shiftGone: (error: unknown, sentShiftId: string | undefined) => boolean;
  /** Lists the tables again; resolves once they are read (a lost answer is told after it). */
  reload: () => Promise<unknown>;
  openOrderPicker: (state: OrderPickerState) => void;
  openTableChooser: (state: TableChooserState) => void;
  /** The till tab is shown for this user: orders can be opened there to add articles. */
  canAddArticles: boolean;
  addArticles: (orderId: string) => void;
}

type TabsNavigation = { navigate: (name: string, params?: object) => void };

export function TablesScreen() {
  const { currentUser, hasFeature } = useAuth();
  const { activeStore, activeShift, device } = usePos();
  const navigation = useNavigation() as unknown as TabsNavigation;
  const insets = useSafeAreaInsets();
  const { width, height } = useWindowDimensions();
  const storeId = activeStore?.id ?? "";
  const isAdmin = currentUser?.role === "ADMIN";
  const shiftOpen = isOpenShift(activeShift);

  // The screen's clock: drawn each second while the tab is shown. Behind another tab it draws
  // nothing (that tab may be typed in), and the screen reads the time afresh as it is shown again.
  const focused = useIsFocused();
  const [now, setNow] = useState(getSyncedNow);
  useLayoutEffect(() => {
    if (focused) setNow(getSyncedNow());
  }, [focused]);
  const today = localDateOf(now);
  const [shownDate, setShownDate] = useState(() => localDateOf(getSyncedNow()));
  const [shiftOpening, setShiftOpening] = useState(false);
  const [startSheet, setStartSheet] = useState<{ table: Table; minutes: number; start: StartRun } | null>(
    null,
  );
  const [orderPicker, setOrderPicker] = useState<OrderPickerState | null>(null);
  const [tableChooser, setTableChooser] = useState<TableChooserState | null>(null);
  const announced = useRef(new Set<string>());
  const letShiftGo = useShiftLetGo();
  const { invalidate } = useSessionClient();

  // The three lists of the store (and day), each in its own key: a failed one keeps what it showed,
  // with its failure, and never empties the others. Each is asked again every 20 s; a poll that finds
  // its request still on its way waits for it rather than dropping it.
  const enabled = storeId !== "";
  const poll = { enabled, pollMs: TABLES_RELOAD_MS };
  const tablesLoad = useServerLoad(tablesQuery(storeId), {
    initial: [] as Table[],
    ...poll,
    fallbackError: "Impossible de charger les tables",
  });
  const queueLoad = useServerLoad(queueQuery(storeId), {
    initial: [] as QueueEntry[],
    ...poll,
    fallbackError: "Impossible de charger la file d'attente",
  });
  const reservationsLoad = useServerLoad(reservationsQuery(storeId, shownDate), {
    initial: [] as Reservation[],
    ...poll,
    fallbackError: "Impossible de charger les réservations",
  });
  const tables = tablesLoad.data;
  const queue = queueLoad.data;
  const reservations = reservationsLoad.data;
  const column = bothLoads(queueLoad, reservationsLoad);

  const reload = useCallback(() => invalidate(tablesOfStore(storeId)), [invalidate, storeId]);
  // Busy while the reload it asked for runs (the polls do not hold it busy).
  const refresh = useAction(() => invalidate(tablesOfStore(storeId)), useBinding(storeId, null), {
    key: ["tables", storeId, "refresh"],
  });

  // Ten minutes before the planned end, once per session: told whichever tab is shown.
  const tablesShown = useRef(tables);
  tablesShown.current = tables;
  const remind = useCallback((at: number) => {
    for (const due of dueReminders(tablesShown.current, announced.current, at)) {
      announced.current.add(due.sessionId);
      void speak(reminderAnnouncementText(due.tableName));
    }
  }, []);
  useEffect(() => {
    const tick = setInterval(() => {
      if (focused) setNow(getSyncedNow());
      else remind(getSyncedNow());
    }, TABLES_TICK_MS);
    return () => clearInterval(tick);
  }, [focused, remind]);

  useEffect(() => {
    void syncServerClock();
    const timer = setInterval(() => void syncServerClock(), CLOCK_SYNC_MS);
    return () => clearInterval(timer);
  }, []);

  // biome-ignore lint/correctness/useExhaustiveDependencies: asked again by each new list and time
  useEffect(() => remind(now), [tables, now, remind]);

  const shownIsToday = shownDate === today;
  const plan = planTableSlots(
    tables,
    queue,
    shownIsToday ? reservations.filter((r) => r.status === "PENDING") : [],
    now,
  );

  const tabs = visibleTabs({ role: currentUser?.role, hasFeature, storeHasTables: true, shiftOpen });
  const canCollect = tabs.includes("OrdersTab");
  const canAddArticles = tabs.includes("POSTab");

  const requireShift = useCallback(() => {
    if (shiftOpen) return true;
    setShiftOpening(true);
    return false;
  }, [shiftOpen]);

  const shiftGone = useCallback(
    (error: unknown, sentShiftId: string | undefined) => {
      if (!letShiftGo(errorText(error, ""), sentShiftId)) return false;
      setShiftOpening(true);
      return true;
    },
    [letShiftGo],
  );

  const ctx: TablesScreenContext = useMemo(
    () => ({
      storeId,
      shiftId: shiftOpen ? activeShift?.id : undefined,
      deviceId: device?.id,
      requireShift,
      shiftGone,
      reload,
      openOrderPicker: setOrderPicker,
      openTableChooser: setTableChooser,
      canAddArticles,
      addArticles: (orderId: string) => navigation.navigate("POSTab", { targetOrderId: orderId }),
    }),
    [
      storeId,
      shiftOpen,
      activeShift?.id,
      device?.id,
      requireShift,
      shiftGone,
      reload,
      canAddArticles,
      navigation,
    ],
  );

  if (shiftOpening) return <ShiftOpenScreen onShiftOpened={() => setShiftOpening(false)} />;
  if (!activeStore) return null;

  const cardWidth = width > height ? "31%" : "47%";
  const freeTables = tables.filter((t) => !isTableOccupied(t));

  return (
    <View style={[styles.screen, { paddingTop: insets.top }]} testID="tables-screen">
      <ScrollView
        horizontal
        style={styles.bar}
        contentContainerStyle={styles.barContent}
        showsHorizontalScrollIndicator={false}
      >
        <Text style={styles.barLabel}>Disponibilité :</Text>
        {[...plan.tableAvailability].map(([id, a]) => {
          const freeNow = a.nextFreeAtMs <= now;
          return (
            <Text key={id} style={[styles.barItem, { color: freeNow ? T.barFree : T.barBusy }]}>
              {freeNow
                ? `${a.name} : libre maintenant`
                : `${a.name} : libre dans ~${formatDurationShort(a.nextFreeAtMs - now)} (vers ${formatTimeOfDay(a.nextFreeAtMs)})`}
            </Text>
          );
        })}
      </ScrollView>
      <View style={styles.columns}>
        <QueueColumn
          ctx={ctx}
          now={now}
          today={today}
          shownDate={shownDate}
          setShownDate={setShownDate}
          tables={tables}
          freeTables={freeTables}
          queue={queue}
          reservations={reservations}
          lists={column}
          plan={plan}
          bottomInset={insets.bottom + 40}
        />
        <ScrollView
          style={styles.tablesArea}
          contentContainerStyle={[styles.tablesContent, { paddingBottom: insets.bottom + 40 }]}
        >
          {/* The web view has no pull-to-refresh: the reload is a button beside the title. */}
          <View style={styles.titleRow}>
            <Text style={styles.title} accessibilityRole="header">
              Tables de billard
            </Text>
            <Pressable
              accessibilityRole="button"
              accessibilityLabel="Actualiser les tables"
              accessibilityState={{ disabled: refresh.busy, busy: refresh.busy }}
              disabled={refresh.busy}
              onPress={() => void refresh.run()}
              testID="tables-reload"
              style={[styles.reload, refresh.busy && styles.reloadBusy]}
            >
              <Text style={styles.reloadText}>↻</Text>
            </Pressable>
          </View>
          <ListState
            load={tablesLoad}
            empty={tables.length === 0}
            emptyText={<Text style={styles.empty}>Aucune table configurée pour ce magasin.</Text>}
            spinnerColor={T.accent}
            testID="tables-list"
          />
          <View style={styles.grid}>
            {tables.map((table) => (
              <TableCard
                key={table.id}
                table={table}
                now={now}
                width={cardWidth}
                isAdmin={isAdmin}
                canCollect={canCollect}
                ctx={ctx}
                onOpenStart={(start) => {
                  if (!requireShift()) return;
                  setStartSheet({ table, minutes: DEFAULT_PLAY_CHOICE, start });
                }}
                onCollect={(orderId) => navigation.navigate("OrdersTab", { orderId })}
              />
            ))}
          </View>
        </ScrollView>
      </View>

      {startSheet ? (
        <CenteredSheet
          title={`Démarrer ${startSheet.table.name}`}
          onClose={() => setStartSheet(null)}
          testID="start-sheet"
        >
          <DurationChips
            value={startSheet.minutes}
            onChange={(minutes) => setStartSheet((s) => (s ? { ...s, minutes } : s))}
          />
          <View style={styles.sheetActions}>
            <ActionButton
              label="Nouvelle commande"
              onPress={() => {
                const { start, minutes } = startSheet;
                setStartSheet(null);
                void start(minutes);
              }}
            />
            <ActionButton
              label="Commande existante"
              outlined
              color={T.dark}
              onPress={() => {
                const { start, minutes } = startSheet;
                setStartSheet(null);
                setOrderPicker({ onPick: (order) => start(minutes, order.id), waitForPick: true });
              }}
            />
            <LinkButton label="Annuler" onPress={() => setStartSheet(null)} />
          </View>
        </CenteredSheet>
      ) : null}

      {orderPicker ? (
        <OrderPicker storeId={storeId} state={orderPicker} onClose={() => setOrderPicker(null)} />
      ) : null}

      {tableChooser ? (
        <CenteredSheet
          title={`Choisir une table pour ${tableChooser.name}`}
          onClose={() => setTableChooser(null)}
          testID="table-chooser"
        >
          {freeTables.map((table) => (
            <Pressable
              key={table.id}
              accessibilityRole="button"
              style={styles.pickRow}
              onPress={() => {
                const { onPick } = tableChooser;
                setTableChooser(null);
                onPick(table);
              }}
            >
              <Text style={styles.pickText}>{table.name}</Text>
            </Pressable>
          ))}
          <LinkButton label="Annuler" onPress={() => setTableChooser(null)} />
        </CenteredSheet>
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  screen: { flex: 1, backgroundColor: T.white },
  bar: { backgroundColor: T.bar, flexGrow: 0 },
  barContent: { paddingHorizontal: 16, paddingVertical: 10, gap: 18, alignItems: "center" },
  barLabel: { color: T.white, fontWeight: "700", fontSize: 13 },
  barItem: { fontSize: 13, fontWeight: "600" },
  columns: { flex: 1, flexDirection: "row" },
  tablesArea: { flex: 1, backgroundColor: T.page },
  tablesContent: { padding: 16 },
  titleRow: { flexDirection: "row", alignItems: "center", gap: 12, marginBottom: 12 },
  title: { fontSize: 20, fontWeight: "700", color: T.text },
  reload: {
    minWidth: 40,
    minHeight: 40,
    alignItems: "center",
    justifyContent: "center",
    borderRadius: 8,
    borderWidth: 1,
    borderColor: T.line,
    backgroundColor: T.white,
  },
  reloadBusy: { opacity: 0.4 },
  reloadText: { fontSize: 18, fontWeight: "700", color: T.text },
  empty: { color: T.muted, fontSize: 14, marginVertical: 12, textAlign: "center" },
  grid: { flexDirection: "row", flexWrap: "wrap", gap: 12, alignItems: "flex-start" },
  sheetActions: { gap: 8, marginTop: 12 },
  pickRow: { paddingVertical: 12, borderBottomWidth: 1, borderBottomColor: T.line },
  pickText: { fontSize: 15, color: T.text },
});

/** The column's two loads as one: its failure band tells either failure, "Réessayer" asks both. */
type Shown = Pick<LoadState<unknown>, "error" | "loading" | "reload">;
function bothLoads(a: Shown, b: Shown): Shown {
  const errors = [a.error, b.error].filter((e): e is string => e !== null);
  return {
    error: errors.length > 0 ? errors.join("\n") : null,
    loading: a.loading || b.loading,
    reload: () => {
      if (a.error !== null || b.error === null) a.reload();
      if (b.error !== null || a.error === null) b.reload();
    },
  };
}
