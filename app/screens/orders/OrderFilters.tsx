import { ScrollView, StyleSheet, Text, View } from "react-native";
import { RadioGroup } from "@/components/RadioGroup";
import type { Device } from "@/models/device";
import {
  canGoForward,
  dayChipLabel,
  type OrderFilters,
  PAYMENT_FILTERS,
  previousDay,
  SOURCE_FILTERS,
  STATUS_COLOURS,
  STATUS_FILTERS,
  statusChipLabel,
} from "@/models/orderList";
import type { Order } from "@/models/sale";
import type { Store } from "@/models/store";
import { colors } from "@/theme/colors";
import { Chip } from "./Chip";

const BRAND = colors.palette.primary500;

export interface OrderFiltersBarProps {
  filters: OrderFilters;
  set: (patch: Partial<OrderFilters>) => void;
  list: Order[];
  isAdmin: boolean;
  accessibleStores: Store[];
  panelOpen: boolean;
  devices: Device[];
  now: Date;
}

/** The status, store and payment rows, and the panel of day, source and till. */
export function OrderFiltersBar({
  filters,
  set,
  list,
  isAdmin,
  accessibleStores,
  panelOpen,
  devices,
  now,
}: OrderFiltersBarProps) {
  return (
    <>
      <ScrollView horizontal style={styles.row} contentContainerStyle={styles.rowContent}>
        <RadioGroup label="Statut" style={styles.chips}>
          {STATUS_FILTERS.map((s) => (
            <Chip
              key={s.value}
              label={statusChipLabel(s.value, s.label, list)}
              chosen={filters.status === s.value}
              colour={s.value === "ALL" ? BRAND : STATUS_COLOURS[s.value]}
              onPress={() => set({ status: s.value })}
              testID={`orders-status-${s.value}`}
            />
          ))}
        </RadioGroup>
      </ScrollView>

      {isAdmin && accessibleStores.length > 0 ? (
        <ScrollView horizontal style={styles.row} contentContainerStyle={styles.rowContent}>
          <RadioGroup label="Magasin" style={styles.chips}>
            <Chip
              label="Tous"
              chosen={filters.storeId === null}
              colour={colors.palette.gray500}
              onPress={() => set({ storeId: null })}
            />
            {accessibleStores.map((store) => (
              <Chip
                key={store.id}
                label={store.name}
                chosen={filters.storeId === store.id}
                colour={BRAND}
                onPress={() => set({ storeId: store.id })}
              />
            ))}
          </RadioGroup>
        </ScrollView>
      ) : null}

      <View style={[styles.row, styles.rowContent]}>
        <Text style={styles.rowLabel}>Paiement</Text>
        <RadioGroup label="Paiement" style={styles.chips}>
          {PAYMENT_FILTERS.map((p) => (
            <Chip
              key={p.value}
              label={p.label}
              chosen={filters.payment === p.value}
              colour={p.colour}
              onPress={() => set({ payment: p.value })}
              testID={`orders-payment-${p.value}`}
            />
          ))}
        </RadioGroup>
      </View>

      {panelOpen ? (
        <View style={styles.panel} testID="orders-panel">
          <View style={styles.rowContent}>
            <Chip
              label="Tout"
              chosen={filters.dayOffset === null}
              colour={colors.palette.gray500}
              onPress={() => set({ dayOffset: null })}
              testID="orders-day-all"
            />
            <Chip
              label="‹"
              accessibilityLabel={"Jour précédent"}
              colour={BRAND}
              onPress={() => set({ dayOffset: previousDay(filters.dayOffset) })}
              testID="orders-day-prev"
            />
            <Chip
              label={dayChipLabel(filters.dayOffset, now)}
              chosen={filters.dayOffset !== null}
              colour={BRAND}
              onPress={() => set({ dayOffset: 0 })}
              testID="orders-day"
            />
            <Chip
              label="›"
              accessibilityLabel={"Jour suivant"}
              colour={BRAND}
              disabled={!canGoForward(filters.dayOffset)}
              onPress={() => set({ dayOffset: (filters.dayOffset ?? 0) + 1 })}
              testID="orders-day-next"
            />
          </View>
          <View style={[styles.rowContent, styles.panelRow]}>
            <Text style={styles.rowLabel}>Source</Text>
            <RadioGroup label="Source" style={styles.chips}>
              {SOURCE_FILTERS.map((s) => (
                <Chip
                  key={s.value}
                  label={s.label}
                  chosen={filters.source === s.value}
                  colour={s.colour}
                  onPress={() => set({ source: s.value })}
                  testID={`orders-source-${s.value}`}
                />
              ))}
            </RadioGroup>
          </View>
          {devices.length > 0 ? (
            <ScrollView horizontal contentContainerStyle={[styles.rowContent, styles.panelRow]}>
              <Text style={styles.rowLabel}>Caisse</Text>
              <RadioGroup label="Caisse" style={styles.chips}>
                <Chip
                  label="Toutes"
                  chosen={filters.deviceId === null}
                  colour={colors.palette.gray500}
                  onPress={() => set({ deviceId: null })}
                />
                {devices.map((device) => (
                  <Chip
                    key={device.id}
                    label={device.name}
                    chosen={filters.deviceId === device.id}
                    colour={colors.palette.violet500}
                    onPress={() => set({ deviceId: device.id })}
                  />
                ))}
              </RadioGroup>
            </ScrollView>
          ) : null}
        </View>
      ) : null}
    </>
  );
}

const styles = StyleSheet.create({
  row: { flexGrow: 0, marginBottom: 8 },
  rowContent: { flexDirection: "row", alignItems: "center", paddingHorizontal: 16 },
  chips: { flexDirection: "row", alignItems: "center" },
  rowLabel: { marginRight: 8, color: colors.palette.gray500, fontWeight: "600" },
  panel: {
    paddingVertical: 8,
    backgroundColor: colors.palette.white,
    borderTopWidth: 1,
    borderBottomWidth: 1,
    borderColor: colors.palette.gray200,
  },
  panelRow: { marginTop: 8 },
});
