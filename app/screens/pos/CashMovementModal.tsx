import { useState } from "react";
import { ActivityIndicator, StyleSheet, Text, TextInput, View } from "react-native";
import { Radio, RadioGroup } from "@/components/RadioGroup";
import { useAction, useBinding, useIntent, useShiftLetGo } from "@/hooks";
import { CASH_MOVEMENT_LABELS } from "@/i18n/labels";
import { CASH_MOVEMENT_TEXTS, validateCashMovement } from "@/models/checkout";
import type { CashMovementType } from "@/models/shift";
import { errorText } from "@/services/api/apiErrors";
import { refusalText } from "@/services/api/refusal";
import { createCashMovement } from "@/services/api/shiftService";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { POS_COLORS, Sheet, SheetButton, sheetStyles } from "./Sheet";

const TYPES: readonly CashMovementType[] = ["IN", "OUT"];

/** Cash put into or taken out of the drawer during the shift, with its reason. */
export function CashMovementModal(props: {
  shiftId: string;
  initialType: CashMovementType;
  onClose: () => void;
}) {
  const [type, setType] = useState<CashMovementType>(props.initialType);
  const [amount, setAmount] = useState("");
  const [reason, setReason] = useState("");

  // One movement sheet is one intent: its key is kept across the retries of its movement.
  const movement = useIntent("cash", props.shiftId);
  const letShiftGo = useShiftLetGo();
  const sheet = useBinding(props.shiftId, "Mouvement de caisse refusé");
  // The sheet closes on the answer only while it is the one shown.
  const save = useAction(
    async () => {
      const checked = validateCashMovement(type, amount, reason);
      if (!checked.ok) {
        Alert.alert(checked.title, checked.message);
        return false;
      }
      const { shiftId } = props;
      try {
        await movement.send(checked.body, (key) => createCashMovement(shiftId, checked.body, key));
      } catch (error) {
        // Closed elsewhere (or no longer this till's): the till lets the shift go, as a sale does,
        // and the shift's own alert tells why.
        if (!letShiftGo(errorText(error, ""), shiftId)) throw error;
      }
      return true;
    },
    sheet,
    {
      done: (ended) => {
        if (ended) props.onClose();
      },
      failed: (error) => Alert.alert("Erreur", refusalText(error, "Impossible d'enregistrer le mouvement")),
    },
  );

  const close = () => {
    if (!save.busy) props.onClose();
  };
  const texts = CASH_MOVEMENT_TEXTS[type];

  return (
    <Sheet
      title="Mouvement de caisse"
      onClose={close}
      closeDisabled={save.busy}
      testID="cash-movement"
      footer={
        <SheetButton
          color={texts.color}
          disabled={save.busy}
          onPress={() => void save.run()}
          label={save.busy ? <ActivityIndicator color={colors.onTint} /> : texts.button}
        />
      }
    >
      <View style={styles.content}>
        <RadioGroup style={styles.types} label={"Type de mouvement"}>
          {TYPES.map((value) => {
            const selected = value === type;
            const color = CASH_MOVEMENT_TEXTS[value].color;
            return (
              <Radio
                key={value}
                chosen={selected}
                onPress={() => setType(value)}
                style={[styles.type, { borderColor: color }, selected && { backgroundColor: color }]}
              >
                <Text style={[styles.typeText, { color: selected ? colors.onTint : color }]}>
                  {CASH_MOVEMENT_LABELS[value]}
                </Text>
              </Radio>
            );
          })}
        </RadioGroup>
        <Text style={styles.label}>Montant (Ar)</Text>
        <TextInput
          style={[sheetStyles.input, styles.amount]}
          value={amount}
          onChangeText={setAmount}
          placeholder="0"
          placeholderTextColor={POS_COLORS.placeholder}
          inputMode="decimal"
          keyboardType="numeric"
          accessibilityLabel="Montant (Ar)"
        />
        <Text style={styles.label}>
          Motif <Text style={styles.star}>*</Text>
        </Text>
        <TextInput
          style={[sheetStyles.input, styles.reason]}
          value={reason}
          onChangeText={setReason}
          placeholder="Ex : apport monnaie, paiement fournisseur…"
          placeholderTextColor={POS_COLORS.placeholder}
          accessibilityLabel="Motif"
          multiline
          numberOfLines={2}
        />
      </View>
    </Sheet>
  );
}

const styles = StyleSheet.create({
  content: { padding: 20, gap: 10 },
  types: { flexDirection: "row", gap: 10, marginBottom: 6 },
  type: { flex: 1, paddingVertical: 12, borderRadius: 10, borderWidth: 2, alignItems: "center" },
  typeText: { fontSize: 15, fontWeight: "700" },
  label: { fontSize: 14, fontWeight: "600", color: colors.body },
  star: { color: POS_COLORS.red },
  amount: { fontSize: 22, fontWeight: "700", textAlign: "center" },
  reason: { minHeight: 56, textAlignVertical: "top" },
});
