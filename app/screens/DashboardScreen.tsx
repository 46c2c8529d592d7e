import { useEffect, useMemo, useState } from "react";
import { Pressable, RefreshControl, ScrollView, StyleSheet, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { ORDER_TYPE_LABELS } from "@/i18n/labels";
import {
  BEST_SELLER_COUNT,
  barPercent,
  bestSellerReference,
  chartBuckets,
  DASHBOARD_PAYMENT_FILTERS,
  DASHBOARD_SOURCE_FILTERS,
  dashboardFigures,
  formatCompactAr,
  METHOD_ROWS,
  type PaymentFilter,
  paidOrdersLabel,
  paidSet,
  periodRange,
  type ReportPeriod,
  recentOrders,
  statusDotColour,
  TYPE_ROWS,
} from "@/models/dashboard";
import type { OrderSourceFilter } from "@/models/orderList";
import type { Order } from "@/models/sale";
import { useServerLoad } from "@/queries/core";
import { dashboardOrdersQuery } from "@/queries/dashboard";
import { ChipRow, PeriodPicker, StoreChips, stepOffset } from "@/screens/dashboard/PeriodPicker";
import { RevenueChart } from "@/screens/dashboard/RevenueChart";
import { Chip } from "@/screens/orders/Chip";
import { colors } from "@/theme/colors";

const BRAND = colors.palette.primary500;
const NO_ORDERS: Order[] = [];

/** The sales figures of a day, a week or a month, worked out on the till from the period's orders. */
export function DashboardScreen() {
  const { currentUser } = useAuth();
  const { activeStore, accessibleStores } = usePos();
  const isAdmin = currentUser?.role === "ADMIN";

  const [period, setPeriod] = useState<ReportPeriod>("today");
  const [offset, setOffset] = useState(0);
  const [source, setSource] = useState<OrderSourceFilter>("all");
  const [payment, setPayment] = useState<PaymentFilter>("all");
  const [chosenStore, setChosenStore] = useState<string | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  const storeId = isAdmin ? chosenStore : (activeStore?.id ?? null);

  // The range follows the period and the offset, not the clock.
  const range = useMemo(() => periodRange(period, offset), [period, offset]);
  const from = range.from.toISOString();
  const to = range.to.toISOString();

  // A slow answer for an earlier store or range is dropped. A failed reload keeps the figures shown; a
  // failed load of another store or range shows the failure, never the previous selection's figures.
  const load = useServerLoad(dashboardOrdersQuery(storeId, from, to), {
    initial: NO_ORDERS,
    keepData: true,
    fallbackError: "Impossible de charger les commandes",
  });
  useEffect(() => {
    if (!load.loading) setRefreshing(false);
  }, [load.loading]);
  const orders = load.data;

  const paid = useMemo(() => paidSet(orders, range, { source, payment }), [orders, range, source, payment]);
  const figures = useMemo(() => dashboardFigures(paid), [paid]);
  const buckets = useMemo(() => chartBuckets(period, range, paid), [period, range, paid]);
  const recent = useMemo(() => recentOrders(orders), [orders]);

  const choose = (change: () => void) => {
    setRefreshing(false);
    change();
  };
  const refresh = () => {
    setRefreshing(true);
    load.reload();
  };

  const typeRows = TYPE_ROWS.filter((row) => figures.byType[row.type]);
  const methodRows = METHOD_ROWS.filter((row) => (figures.byMethod[row.method]?.count ?? 0) > 0);
  const best = figures.bestSellers.slice(0, BEST_SELLER_COUNT);
  const bestReference = bestSellerReference(figures.bestSellers);

  return (
    <View style={styles.screen} testID="dashboard-screen">
      <View style={styles.titleRow}>
        <Text accessibilityRole="header" style={styles.title}>
          Dashboard
        </Text>
        <Pressable
          onPress={refresh}
          disabled={load.loading}
          style={[styles.iconButton, load.loading && styles.faded]}
          accessibilityRole="button"
          accessibilityLabel="Actualiser"
          testID="dashboard-refresh"
        >
          <Text style={styles.iconText}>↻</Text>
        </Pressable>
      </View>

      <PeriodPicker
        period={period}
        offset={offset}
        rangeLabel={range.label}
        onPeriod={(value) =>
          choose(() => {
            setPeriod(value);
            setOffset(0);
          })
        }
        onStep={(step) => choose(() => setOffset((n) => stepOffset(n, step)))}
        chipColour={BRAND}
        testPrefix="dashboard"
      />

      {isAdmin ? (
        <StoreChips
          stores={accessibleStores}
          chosen={chosenStore}
          onChoose={(id) => choose(() => setChosenStore(id))}
          testPrefix="dashboard"
        />
      ) : null}

      <ChipRow label="Source">
        {DASHBOARD_SOURCE_FILTERS.map((s) => (
          <Chip
            key={s.value}
            label={s.label}
            chosen={source === s.value}
            colour={s.colour}
            onPress={() => setSource(s.value)}
            testID={`dashboard-source-${s.value}`}
          />
        ))}
      </ChipRow>

      <ChipRow label="Paiement">
        {DASHBOARD_PAYMENT_FILTERS.map((p) => (
          <Chip
            key={p.value}
            label={p.label}
            chosen={payment === p.value}
            colour={p.colour}
            onPress={() => setPayment(p.value)}
            testID={`dashboard-payment-${p.value}`}
          />
        ))}
      </ChipRow>

      {/* A failed load says so with "Réessayer"; the figures of the last answer stay under it, also
          while it is asked again. With none of this selection yet, the spinner shows. */}
      <ListState
        load={load}
        empty={!load.loaded}
        keepOnFailure
        spinnerColor={BRAND}
        failureStyle={styles.failure}
        testID="dashboard"
      >
        <ScrollView
          style={styles.body}
          contentContainerStyle={styles.bodyContent}
          refreshControl={<RefreshControl refreshing={refreshing} onRefresh={refresh} />}
        >
          <View style={styles.cards}>
            <FigureCard
              title="Chiffre d'affaires"
              value={formatCompactAr(figures.turnover)}
              note={paidOrdersLabel(figures.count)}
              colour={BRAND}
              testID="dashboard-turnover"
            />
            <FigureCard
              title="Panier moyen"
              value={formatCompactAr(figures.average)}
              colour={colors.palette.violet600}
              testID="dashboard-average"
            />
          </View>
          {figures.billiard > 0 ? (
            <View style={styles.cards}>
              <FigureCard
                title="🎱 Billard"
                value={formatCompactAr(figures.billiard)}
                colour={colors.palette.violet500}
                testID="dashboard-billiard"
              />
              <FigureCard
                title="🍽️ Resto"
                value={formatCompactAr(figures.resto)}
                colour={colors.palette.emerald500}
                testID="dashboard-resto"
              />
            </View>
          ) : null}

          <Section title="Évolution">
            <RevenueChart period={period} buckets={buckets} rangeKey={`${from}|${to}`} />
          </Section>

          {typeRows.length > 0 ? (
            <Section title="Par type" testID="dashboard-by-type">
              {typeRows.map((row) => {
                const tally = figures.byType[row.type] ?? { total: 0, count: 0 };
                return (
                  <BarRow
                    key={row.type}
                    label={`${ORDER_TYPE_LABELS[row.type]} (${tally.count})`}
                    value={tally.total}
                    reference={figures.turnover}
                    colour={row.colour}
                  />
                );
              })}
            </Section>
          ) : null}

          {methodRows.length > 0 ? (
            <Section title="Par paiement" testID="dashboard-by-payment">
              {methodRows.map((row) => {
                const tally = figures.byMethod[row.method] ?? { total: 0, count: 0 };
                return (
                  <BarRow
                    key={row.method}
                    label={`${row.label} (${tally.count})`}
                    value={tally.total}
                    reference={figures.turnover}
                    colour={row.colour}
                  />
                );
              })}
            </Section>
          ) : null}

          {best.length > 0 ? (
            <Section title="Meilleures ventes" testID="dashboard-best-sellers">
              {best.map((entry) => (
                <BarRow
                  key={entry.key}
                  label={`${entry.name} (×${entry.quantity})`}
                  value={entry.revenue}
                  reference={bestReference}
                  colour={entry.billiard ? colors.palette.violet500 : BRAND}
                />
              ))}
            </Section>
          ) : null}

          {figures.count === 0 ? <Text style={styles.empty}>Aucune vente sur cette période</Text> : null}

          <Section title="Commandes récentes" testID="dashboard-recent">
            {recent.length === 0 ? (
              <Text style={styles.muted}>Aucune commande</Text>
            ) : (
              recent.map((order) => <RecentRow key={order.id} order={order} />)
            )}
          </Section>
        </ScrollView>
      </ListState>
    </View>
  );
}

function FigureCard(props: { title: string; value: string; note?: string; colour: string; testID?: string }) {
  const { title, value, note, colour, testID } = props;
  return (
    <View style={[styles.figure, { borderTopColor: colour }]} testID={testID}>
      <Text style={styles.figureTitle}>{title}</Text>
      <Text style={[styles.figureValue, { color: colour }]}>{value}</Text>
      {note ? <Text style={styles.muted}>{note}</Text> : null}
    </View>
  );
}

function Section(props: { title: string; children: React.ReactNode; testID?: string }) {
  return (
    <View style={styles.section} testID={props.testID}>
      <Text style={styles.sectionTitle}>{props.title}</Text>
      {props.children}
    </View>
  );
}

function BarRow(props: { label: string; value: number; reference: number; colour: string }) {
  const { label, value, reference, colour } = props;
  const percent = Math.min(100, Math.max(0, barPercent(value, reference)));
  return (
    <View style={styles.barRow}>
      <View style={styles.barHead}>
        <Text style={styles.barLabel} numberOfLines={1}>
          {label}
        </Text>
        <Text style={styles.barValue}>{formatCompactAr(value)}</Text>
      </View>
      <View style={styles.barTrack}>
        <View style={[styles.barFill, { width: `${percent}%`, backgroundColor: colour }]} />
      </View>
    </View>
  );
}

function RecentRow({ order }: { order: Order }) {
  return (
    <View style={styles.recent} testID={`dashboard-recent-${order.reference}`}>
      <View style={[styles.dot, { backgroundColor: statusDotColour(order.status) }]} />
      <View style={styles.recentText}>
        <Text style={styles.reference}>{order.reference}</Text>
        <Text style={styles.muted} numberOfLines={1}>
          {`${ORDER_TYPE_LABELS[order.type] ?? order.type} · ${order.customerName}`}
        </Text>
      </View>
      <Text style={styles.recentTotal}>{formatCompactAr(order.total)}</Text>
    </View>
  );
}

const styles = StyleSheet.create({
  screen: { flex: 1, backgroundColor: colors.page },
  titleRow: {
    flexDirection: "row",
    alignItems: "center",
    paddingHorizontal: 16,
    paddingTop: 16,
    paddingBottom: 8,
  },
  title: { flex: 1, fontSize: 22, fontWeight: "700", color: colors.heading },
  iconButton: { paddingHorizontal: 12, paddingVertical: 6 },
  iconText: { fontSize: 20, color: colors.heading },
  faded: { opacity: 0.4 },
  body: { flex: 1 },
  bodyContent: { padding: 16, paddingBottom: 32, gap: 12 },
  // Inset as the figures are.
  failure: { marginHorizontal: 16, marginTop: 12 },
  cards: { flexDirection: "row", gap: 12 },
  figure: {
    flex: 1,
    backgroundColor: colors.card,
    borderRadius: 12,
    padding: 14,
    borderTopWidth: 4,
    borderWidth: 1,
    borderColor: colors.line,
  },
  figureTitle: { color: colors.muted, fontWeight: "600", fontSize: 13 },
  figureValue: { fontSize: 24, fontWeight: "800", marginVertical: 4 },
  muted: { color: colors.muted, fontSize: 13 },
  section: {
    backgroundColor: colors.card,
    borderRadius: 12,
    padding: 14,
    borderWidth: 1,
    borderColor: colors.line,
  },
  sectionTitle: { fontSize: 15, fontWeight: "700", color: colors.heading, marginBottom: 10 },
  empty: { color: colors.muted, textAlign: "center", marginVertical: 8 },
  barRow: { marginBottom: 10 },
  barHead: { flexDirection: "row", justifyContent: "space-between", marginBottom: 4, gap: 8 },
  barLabel: { flex: 1, color: colors.body, fontWeight: "600" },
  barValue: { color: colors.heading, fontWeight: "700" },
  barTrack: { height: 8, borderRadius: 4, backgroundColor: colors.palette.gray100, overflow: "hidden" },
  barFill: { height: 8, borderRadius: 4 },
  recent: {
    flexDirection: "row",
    alignItems: "center",
    paddingVertical: 8,
    borderBottomWidth: 1,
    borderBottomColor: colors.palette.gray100,
    gap: 10,
  },
  dot: { width: 10, height: 10, borderRadius: 5 },
  recentText: { flex: 1 },
  reference: { fontWeight: "700", color: colors.heading },
  recentTotal: { fontWeight: "700", color: colors.heading },
});
