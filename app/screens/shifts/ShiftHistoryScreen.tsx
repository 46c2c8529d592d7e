import { useMemo, useState } from "react";
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { Dialog } from "@/components/Dialog";
import { ListState } from "@/components/ListState";
import { RadioGroup } from "@/components/RadioGroup";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { periodRange, type ReportPeriod } from "@/models/dashboard";
import type { Shift } from "@/models/shift";
import {
  cashiersOf,
  SHIFT_STATUS_FILTERS,
  type ShiftStatusFilter,
  shiftDate,
  shiftHours,
  shiftsOfCashier,
} from "@/models/shiftHistory";
import type { Store } from "@/models/store";
import { useServerLoad } from "@/queries/core";
import { myStoresQuery, shiftsQuery } from "@/queries/shifts";
import {
  ChipRow,
  filterStyles,
  PeriodPicker,
  StoreChips,
  stepOffset,
} from "@/screens/dashboard/PeriodPicker";
import { Chip } from "@/screens/orders/Chip";
import { colors } from "@/theme/colors";
import { BackLink } from "./BackLink";
import { ShiftDetail } from "./ShiftDetail";
import { VarianceBadge } from "./VarianceBadge";

const BRAND = colors.palette.primary500;
const NO_SHIFTS: Shift[] = [];
const NO_STORES: Store[] = [];

export interface ShiftHistoryScreenProps {
  onBack?: () => void;
}

/** The shifts of a day, a week or a month, and the detail of one with its cash figures. */
export function ShiftHistoryScreen({ onBack }: ShiftHistoryScreenProps) {
  const { currentUser } = useAuth();
  const { activeStore, accessibleStores } = usePos();
  const isAdmin = currentUser?.role === "ADMIN";

  const [period, setPeriod] = useState<ReportPeriod>("month");
  const [offset, setOffset] = useState(0);
  const [chosenStore, setChosenStore] = useState<string | null>(null);
  const [cashier, setCashier] = useState<string | null>(null);
  const [status, setStatus] = useState<ShiftStatusFilter>("all");
  const [selected, setSelected] = useState<Shift | null>(null);
  const storeId = isAdmin ? chosenStore : (activeStore?.id ?? null);

  const range = useMemo(() => periodRange(period, offset), [period, offset]);
  const dateFrom = range.from.toISOString();
  const dateTo = range.to.toISOString();

  // The answer of superseded filters is dropped. A failed reload keeps the list shown; a failed load of
  // other filters shows the failure, never the shifts of the previous ones.
  const list = useServerLoad<Shift[]>(
    shiftsQuery({
      storeId: storeId ?? undefined,
      status: status === "all" ? undefined : status,
      dateFrom,
      dateTo,
    }),
    { initial: NO_SHIFTS, keepData: true },
  );

  // The store chips: those the till already knows, else the administrator's own stores, once.
  const ownStores = useServerLoad<Store[]>(myStoresQuery(), {
    initial: NO_STORES,
    enabled: isAdmin && accessibleStores.length === 0,
  });
  const storeChips = accessibleStores.length > 0 ? accessibleStores : ownStores.data;

  const cashiers = useMemo(() => cashiersOf(list.data), [list.data]);
  const shown = useMemo(() => shiftsOfCashier(list.data, cashier), [list.data, cashier]);

  return (
    <View style={styles.screen} testID="shift-history">
      <View style={styles.header}>
        <BackLink onPress={onBack} testID="shift-history-back" />
        <Text accessibilityRole="header" style={styles.title}>
          Périodes de travail
        </Text>
      </View>

      {isAdmin ? (
        <StoreChips
          stores={storeChips}
          chosen={chosenStore}
          onChoose={(id) => {
            setChosenStore(id);
            setCashier(null);
          }}
          testPrefix="history"
        />
      ) : null}

      <PeriodPicker
        period={period}
        offset={offset}
        rangeLabel={range.label}
        onPeriod={(value) => {
          setPeriod(value);
          setOffset(0);
        }}
        onStep={(step) => setOffset((n) => stepOffset(n, step))}
        chipColour={colors.palette.gray700}
        testPrefix="history"
        label="Période"
      />

      <View style={filterStyles.row}>
        <Text style={filterStyles.rowLabel}>Statut</Text>
        <RadioGroup label="Statut" style={filterStyles.chips}>
          {SHIFT_STATUS_FILTERS.map((s) => (
            <Chip
              key={s.value}
              label={s.label}
              chosen={status === s.value}
              colour={s.colour}
              onPress={() => setStatus(s.value)}
              testID={`history-status-${s.value}`}
            />
          ))}
        </RadioGroup>
      </View>

      {cashiers.length > 0 ? (
        <ChipRow label="Caissier">
          <Chip
            label="Tous"
            chosen={cashier === null}
            colour={colors.palette.gray500}
            onPress={() => setCashier(null)}
            testID="history-cashier-all"
          />
          {cashiers.map((c) => (
            <Chip
              key={c.id}
              label={c.fullName}
              chosen={cashier === c.id}
              colour={BRAND}
              onPress={() => setCashier(c.id)}
              testID={`history-cashier-${c.id}`}
            />
          ))}
        </ChipRow>
      ) : null}

      {list.loading ? (
        <ActivityIndicator
          accessibilityLabel="En cours"
          color={BRAND}
          style={styles.centre}
          testID="history-spinner"
        />
      ) : (
        // A failed load says so with "Réessayer"; a failed reload keeps its list under it.
        <ListState
          load={list}
          empty={shown.length === 0}
          emptyText={<Text style={styles.empty}>Aucune période sur cette sélection</Text>}
          keepOnFailure={list.loaded}
          testID="history"
        >
          <ScrollView style={styles.body} contentContainerStyle={styles.bodyContent}>
            {shown.map((shift) => (
              <ShiftCard key={shift.id} shift={shift} isAdmin={isAdmin} onPress={() => setSelected(shift)} />
            ))}
          </ScrollView>
        </ListState>
      )}

      <Dialog visible={selected !== null} animationType="slide" onRequestClose={() => setSelected(null)}>
        {selected ? (
          <ShiftDetail key={selected.id} shift={selected} onClose={() => setSelected(null)} />
        ) : null}
      </Dialog>
    </View>
  );
}

function ShiftCard({ shift, isAdmin, onPress }: { shift: Shift; isAdmin: boolean; onPress: () => void }) {
  const open = shift.status === "OPEN";
  const variance = shift.cashVariance;
  return (
    <Pressable
      onPress={onPress}
      style={styles.card}
      accessibilityRole="button"
      testID={`shift-card-${shift.id}`}
    >
      <View style={styles.cardMain}>
        <View style={styles.cardHead}>
          <View>
            <Text style={styles.cardDate}>{shiftDate(shift.openedAt)}</Text>
            <Text style={styles.muted}>{shiftHours(shift)}</Text>
          </View>
          <View style={[styles.badge, open ? styles.badgeOpen : styles.badgeClosed]}>
            <Text
              style={[styles.badgeText, { color: open ? colors.palette.green600 : colors.palette.gray500 }]}
            >
              {open ? "Ouvert" : "Fermé"}
            </Text>
          </View>
        </View>
        <Text style={styles.opener}>
          {[shift.openedBy?.fullName, isAdmin ? shift.store?.name : undefined].filter(Boolean).join(" · ")}
        </Text>
        {!open && typeof variance === "number" ? (
          <VarianceBadge difference={variance} prefix="Écart : " testID={`shift-variance-${shift.id}`} />
        ) : null}
      </View>
      <Text style={styles.chevron}>›</Text>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  screen: { flex: 1, backgroundColor: colors.page },
  header: {
    flexDirection: "row",
    alignItems: "center",
    paddingHorizontal: 16,
    paddingTop: 12,
    paddingBottom: 8,
    gap: 12,
  },
  title: { fontSize: 20, fontWeight: "700", color: colors.heading },
  centre: { marginTop: 40 },
  empty: { color: colors.muted, textAlign: "center", marginTop: 40 },
  body: { flex: 1 },
  bodyContent: { padding: 16, paddingBottom: 32, gap: 10 },
  card: {
    flexDirection: "row",
    alignItems: "center",
    backgroundColor: colors.card,
    borderRadius: 12,
    padding: 14,
    borderWidth: 1,
    borderColor: colors.line,
  },
  cardMain: { flex: 1, gap: 4 },
  cardHead: { flexDirection: "row", justifyContent: "space-between", alignItems: "flex-start" },
  cardDate: { fontWeight: "700", fontSize: 16, color: colors.heading },
  muted: { color: colors.muted, fontSize: 13 },
  badge: { borderRadius: 10, paddingHorizontal: 10, paddingVertical: 3 },
  badgeOpen: { backgroundColor: colors.palette.green50 },
  badgeClosed: { backgroundColor: colors.palette.gray100 },
  badgeText: { fontSize: 12, fontWeight: "700" },
  opener: { color: colors.body, fontWeight: "600" },
  chevron: { fontSize: 22, color: colors.faint, marginLeft: 12 },
});
