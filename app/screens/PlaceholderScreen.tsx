import { StyleSheet, Text, View } from "react-native";
import { colors } from "@/theme/colors";

/** A screen of later work: only its title, nothing that pretends to work. */
export function PlaceholderScreen({ title }: { title: string }) {
  return (
    <View style={styles.page}>
      <Text accessibilityRole="header" style={styles.title}>
        {title}
      </Text>
    </View>
  );
}

const styles = StyleSheet.create({
  page: {
    flex: 1,
    alignItems: "center",
    justifyContent: "center",
    backgroundColor: colors.page,
    padding: 24,
  },
  title: { fontSize: 24, fontWeight: "700", color: colors.heading },
});
