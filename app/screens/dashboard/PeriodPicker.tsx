import type { ReactNode } from "react";
import { Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { RadioGroup } from "@/components/RadioGroup";
import { canGoForward, REPORT_PERIODS, type ReportPeriod } from "@/models/dashboard";
import { Chip } from "@/screens/orders/Chip";
import { colors } from "@/theme/colors";

/** The styles of a report's filter rows, shared by the screens that show chips above their figures. */
export const filterStyles = StyleSheet.create({
  row: { flexDirection: "row", alignItems: "center", paddingHorizontal: 16, marginBottom: 8 },
  chips: { flexDirection: "row", alignItems: "center" },
  chipScroll: { flexGrow: 0 },
  rowLabel: { marginRight: 8, color: colors.muted, fontWeight: "600", minWidth: 64 },
  rangeRow: { flexDirection: "row", alignItems: "center", justifyContent: "center", marginBottom: 8 },
  arrow: { paddingHorizontal: 16, paddingVertical: 4 },
  arrowText: { fontSize: 24, color: colors.heading, fontWeight: "600" },
  faded: { opacity: 0.4 },
  rangeLabel: { minWidth: 180, textAlign: "center", fontSize: 15, fontWeight: "700", color: colors.body },
});

export interface PeriodPickerProps {
  period: ReportPeriod;
  offset: number;
  /** The shown range, as the period rules word it. */
  rangeLabel: string;
  /** A new period starts again from the current one (offset 0). */
  onPeriod: (period: ReportPeriod) => void;
  /** Steps back (-1) or forward (+1); never past the current period. */
  onStep: (step: -1 | 1) => void;
  chipColour: string;
  /** Prefix of the test identifiers: `<prefix>-period-<value>`, `<prefix>-previous`, … */
  testPrefix: string;
  /** A label in front of the chips, when the screen names its rows. */
  label?: string;
}

/** The day / week / month chips and the arrows that step through the periods. */
export function PeriodPicker(props: PeriodPickerProps) {
  const { period, offset, rangeLabel, onPeriod, onStep, chipColour, testPrefix, label } = props;
  const forward = canGoForward(offset);
  return (
    <>
      <View style={filterStyles.row}>
        {label ? <Text style={filterStyles.rowLabel}>{label}</Text> : null}
        <RadioGroup label={label || "Période"} style={filterStyles.chips}>
          {REPORT_PERIODS.map((p) => (
            <Chip
              key={p.value}
              label={p.label}
              chosen={period === p.value}
              colour={chipColour}
              onPress={() => onPeriod(p.value)}
              testID={`${testPrefix}-period-${p.value}`}
            />
          ))}
        </RadioGroup>
      </View>

      <View style={filterStyles.rangeRow}>
        <Pressable
          onPress={() => onStep(-1)}
          style={filterStyles.arrow}
          accessibilityRole="button"
          accessibilityLabel="Période précédente"
          testID={`${testPrefix}-previous`}
        >
          <Text style={filterStyles.arrowText}>‹</Text>
        </Pressable>
        <Text style={filterStyles.rangeLabel} testID={`${testPrefix}-range`}>
          {rangeLabel}
        </Text>
        <Pressable
          onPress={() => onStep(1)}
          disabled={!forward}
          style={[filterStyles.arrow, !forward && filterStyles.faded]}
          accessibilityRole="button"
          accessibilityLabel="Période suivante"
          testID={`${testPrefix}-next`}
        >
          <Text style={filterStyles.arrowText}>›</Text>
        </Pressable>
      </View>
    </>
  );
}

/** Adds a step to an offset without going past the current period. */
export const stepOffset = (offset: number, step: -1 | 1) => Math.min(0, offset + step);

export interface StoreChipsProps {
  stores: readonly { id: string; name: string }[];
  chosen: string | null;
  /** null for every store. */
  onChoose: (storeId: string | null) => void;
  testPrefix: string;
}

/** A filter row: its label, then its chips, scrolling sideways when they are many. */
export function ChipRow({ label, children }: { label: string; children: ReactNode }) {
  return (
    <ScrollView horizontal style={filterStyles.chipScroll} contentContainerStyle={filterStyles.row}>
      <Text style={filterStyles.rowLabel}>{label}</Text>
      <RadioGroup label={label} style={filterStyles.chips}>
        {children}
      </RadioGroup>
    </ScrollView>
  );
}

/** The administrator's store chips: "Tous" first, then each store. */
export function StoreChips({ stores, chosen, onChoose, testPrefix }: StoreChipsProps) {
  return (
    <ChipRow label="Magasin">
      <Chip
        label="Tous"
        chosen={chosen === null}
        colour={colors.palette.gray500}
        onPress={() => onChoose(null)}
        testID={`${testPrefix}-store-all`}
      />
      {stores.map((store) => (
        <Chip
          key={store.id}
          label={store.name}
          chosen={chosen === store.id}
          colour={colors.palette.primary500}
          onPress={() => onChoose(store.id)}
          testID={`${testPrefix}-store-${store.id}`}
        />
      ))}
    </ChipRow>
  );
}
