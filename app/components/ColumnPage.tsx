import type { ReactNode } from "react";
import { ScrollView, StyleSheet, Text, View } from "react-native";
import { colors } from "@/theme/colors";

/** A scrolling page with one centred column under its heading and a lead line. */
export function ColumnPage({ title, lead, children }: { title: string; lead: string; children: ReactNode }) {
  return (
    <ScrollView
      style={styles.page}
      contentContainerStyle={styles.content}
      keyboardShouldPersistTaps="handled"
    >
      <View style={styles.column}>
        <Text accessibilityRole="header" style={styles.heading}>
          {title}
        </Text>
        <Text style={styles.lead}>{lead}</Text>
        {children}
      </View>
    </ScrollView>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: colors.page },
  content: { padding: 20, alignItems: "center" },
  column: { width: "100%", maxWidth: 760, gap: 14 },
  heading: { fontSize: 26, fontWeight: "700", color: colors.heading },
  lead: { fontSize: 15, color: colors.muted, marginTop: -8 },
});
