/** The time picker of the reservation form: a column of hours, a colon, a column of minutes. */
import { StyleSheet, Text, View } from "react-native";
import { Radio, RadioGroup } from "@/components/RadioGroup";
import { BOOKING_HOURS, BOOKING_MINUTES } from "./tablesRules";
import { ActionButton, CenteredSheet, T } from "./tablesUi";

export function TimePicker(props: { time: string; onChange: (time: string) => void; onClose: () => void }) {
  const [hour, minute] = props.time ? props.time.split(":") : ["", ""];
  return (
    <CenteredSheet
      title="Choisir une heure"
      onClose={props.onClose}
      maxWidth={260}
      testID="time-picker"
      // Kept below the scrolling hours, so it stays in reach in a short window.
      footer={<ActionButton label="Valider" onPress={props.onClose} />}
    >
      <View style={styles.columns}>
        <RadioGroup label="Heure" style={styles.column}>
          {BOOKING_HOURS.map((h) => (
            <Radio
              key={h}
              chosen={h === hour}
              accessibilityLabel={`${h} h`}
              onPress={() => props.onChange(`${h}:${minute || "00"}`)}
              style={[styles.cell, h === hour && styles.cellChosen]}
            >
              <Text style={[styles.text, h === hour && styles.textChosen]}>{h}</Text>
            </Radio>
          ))}
        </RadioGroup>
        <Text style={styles.colon}>:</Text>
        <RadioGroup label="Minutes" style={styles.column}>
          {BOOKING_MINUTES.map((m) => (
            <Radio
              key={m}
              chosen={m === minute}
              accessibilityLabel={`${m} min`}
              onPress={() => props.onChange(`${hour || "08"}:${m}`)}
              style={[styles.cell, m === minute && styles.cellChosen]}
            >
              <Text style={[styles.text, m === minute && styles.textChosen]}>{m}</Text>
            </Radio>
          ))}
        </RadioGroup>
      </View>
    </CenteredSheet>
  );
}

const styles = StyleSheet.create({
  columns: {
    flexDirection: "row",
    alignItems: "flex-start",
    justifyContent: "center",
    gap: 8,
    marginBottom: 12,
  },
  column: { gap: 4 },
  colon: { fontSize: 20, fontWeight: "700", color: T.text, paddingTop: 4 },
  cell: { paddingVertical: 6, paddingHorizontal: 16, borderRadius: 6 },
  cellChosen: { backgroundColor: T.accent },
  text: { fontSize: 15, color: T.text },
  textChosen: { color: T.white, fontWeight: "700" },
});
