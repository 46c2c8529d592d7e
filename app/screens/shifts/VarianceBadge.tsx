import { StyleSheet, Text, View } from "react-native";
import { differenceColours, differenceText } from "@/models/shiftHistory";

/** A cash difference: "0 ✓" in green when exactly 0, else the signed amount in red. */
export function VarianceBadge(props: { difference: number; prefix?: string; testID?: string }) {
  const { difference, prefix = "", testID } = props;
  const tone = differenceColours(difference);
  return (
    <View style={[styles.badge, { backgroundColor: tone.background }]} testID={testID}>
      <Text style={[styles.text, { color: tone.text }]}>{`${prefix}${differenceText(difference)}`}</Text>
    </View>
  );
}

const styles = StyleSheet.create({
  badge: { alignSelf: "flex-start", borderRadius: 8, paddingHorizontal: 8, paddingVertical: 3 },
  text: { fontWeight: "700", fontSize: 13 },
});
