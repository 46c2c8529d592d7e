import { useEffect, useRef } from "react";
import { ScrollView, StyleSheet, Text, View } from "react-native";
import { meterProps } from "@/components/a11y";
import { formatMoney } from "@/models/cart";
import {
  barHeight,
  CHART_GEOMETRY,
  CHART_HEIGHT,
  type ChartBucket,
  type ReportPeriod,
  todayScrollX,
} from "@/models/dashboard";
import { colors } from "@/theme/colors";

export interface RevenueChartProps {
  period: ReportPeriod;
  buckets: readonly ChartBucket[];
  /** Changes with the range on screen, so that the day chart scrolls again to the current hour. */
  rangeKey: string;
}

/** The turnover over the period, one bar per hour, weekday or day, drawn with plain views. */
export function RevenueChart({ period, buckets, rangeKey }: RevenueChartProps) {
  const scroller = useRef<ScrollView>(null);
  const { slot, gap } = CHART_GEOMETRY[period];
  const largest = buckets.reduce((max, bucket) => Math.max(max, bucket.value), 0);

  // biome-ignore lint/correctness/useExhaustiveDependencies: the range on screen decides when to scroll
  useEffect(() => {
    if (period !== "today") return;
    const timer = setTimeout(() => {
      scroller.current?.scrollTo({ x: todayScrollX(new Date().getHours()), y: 0, animated: false });
    }, 50);
    return () => clearTimeout(timer);
  }, [period, rangeKey]);

  return (
    <ScrollView
      ref={scroller}
      horizontal
      showsHorizontalScrollIndicator={false}
      contentContainerStyle={styles.content}
      testID="revenue-chart"
    >
      {buckets.map((bucket, index) => (
        <View
          key={bucket.label}
          style={[styles.slot, { width: slot, marginRight: index < buckets.length - 1 ? gap : 0 }]}
        >
          <View style={styles.track}>
            <View
              testID={`chart-bar-${bucket.label}`}
              {...meterProps(bucket.label, bucket.value, largest, formatMoney(bucket.value), "meter")}
              style={[
                styles.bar,
                {
                  width: slot - 2,
                  height: barHeight(bucket.value, largest),
                  backgroundColor: bucket.value > 0 ? colors.palette.primary500 : colors.palette.gray200,
                },
              ]}
            />
          </View>
          <Text style={[styles.label, period === "month" && styles.smallLabel]}>
            {bucket.showLabel ? bucket.label : ""}
          </Text>
        </View>
      ))}
    </ScrollView>
  );
}

const styles = StyleSheet.create({
  content: { paddingVertical: 8, paddingHorizontal: 4 },
  slot: { alignItems: "center" },
  track: { height: CHART_HEIGHT, justifyContent: "flex-end", alignItems: "center" },
  bar: { borderTopLeftRadius: 3, borderTopRightRadius: 3 },
  // Wider than its slot and centred on it, so that "22h" or "28" is never cut.
  label: { marginTop: 4, width: 40, fontSize: 11, color: colors.palette.gray500, textAlign: "center" },
  smallLabel: { fontSize: 9 },
});
