import { Pressable, StyleSheet, Text } from "react-native";
import { colors } from "@/theme/colors";

/** "← Retour" at the head of the shift history and of a shift's detail. */
export function BackLink({ onPress, testID }: { onPress?: () => void; testID: string }) {
  return (
    <Pressable onPress={onPress} accessibilityRole="button" testID={testID} style={styles.back}>
      <Text style={styles.backText}>← Retour</Text>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  back: { paddingVertical: 6, paddingRight: 8 },
  backText: { color: colors.palette.primary500, fontWeight: "700", fontSize: 15 },
});
