import { useRef } from "react";
import { ActivityIndicator, StyleSheet, Text, View } from "react-native";
import { FieldInput } from "@/components/FieldInput";
import { Radio, RadioGroup } from "@/components/RadioGroup";
import { useBinding, useShiftLetGo } from "@/hooks";
import { CASH_MOVEMENT_LABELS } from "@/i18n/labels";
import { CASH_MOVEMENT_TEXTS, cashMovementRecordedText, validateCashMovement } from "@/models/checkout";
import type { CashMovementType } from "@/models/shift";
import {
  errorText,
  OUTCOME_UNKNOWN_TEXT,
  refusalText,
  STILL_RECORDING_TEXT,
  useAction,
  useIntent,
  usePendingWrite,
} from "@/queries/core";
import { recordOfAnswer } from "@/queries/orders";
import { type CashMovementBody, shiftWrites } from "@/queries/shifts";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { useDraft, useDraftValue } from "@/utils/formDraft";
import { POS_COLORS, Sheet, SheetButton, sheetStyles } from "./Sheet";

const TYPES: readonly CashMovementType[] = ["IN", "OUT"];

/** The movement as typed. */
interface MovementForm {
  type: CashMovementType;
  amount: string;
  reason: string;
}

/** Cash put into or taken out of the drawer during the shift, with its reason. */
export function CashMovementModal(props: {
  shiftId: string;
  initialType: CashMovementType;
  onClose: () => void;
}) {
  // The movement of the shift's drawer is one intent, kept in the session's store: a sheet closed
  // and opened again finds its key. What was typed is kept there too, under the shift: an opening
  // while its write runs, or after its answer was lost, shows the form as it was left.
  const key = ["shift", props.shiftId, "movement"] as const;
  const saving = usePendingWrite<[CashMovementBody]>(key) !== undefined;
  const draft = useDraft<MovementForm>(["shift", props.shiftId, "movement", "form"], {
    type: props.initialType,
    amount: "",
    reason: "",
  });
  const type = useDraftValue(draft, (form) => form.type);

  const letShiftGo = useShiftLetGo();
  const sheet = useBinding(props.shiftId, "Mouvement de caisse refusé");
  // What an attempt whose answer was lost recorded is told, naming it; the sheet then closes.
  const movement = useIntent(key, {
    recorded: (answer, sent) => {
      Alert.alert("Mouvement enregistré", cashMovementRecordedText(recordOfAnswer(answer)));
      if (sent) draft.clearSent(sent as MovementForm);
    },
  });
  // Opened by "Entrée" or "Sortie" with nothing of an earlier press outstanding, the sheet takes the
  // button's type; otherwise it shows the movement as it was sent.
  const opening = useRef(false);
  if (!opening.current) {
    opening.current = true;
    if (!saving && !movement.lost) draft.set({ type: props.initialType });
  }
  // The sheet closes on the answer only while it is the one shown.
  const save = useAction(
    async (body: CashMovementBody, sent: MovementForm) => {
      const { shiftId } = props;
      try {
        const made = await movement.send(
          body,
          (intentKey) => shiftWrites.addMovement(shiftId, body, intentKey),
          sent,
        );
        // Recorded: what was typed since the press stays, whether or not the sheet is still shown.
        // Nothing comes back when an earlier attempt was read back as recorded: its own form is
        // cleared as it is told, and this one was not sent.
        if (made !== undefined) draft.clearSent(sent);
      } catch (error) {
        // Closed elsewhere (or no longer this till's): the till lets the shift go, as a sale does,
        // and the shift's own alert tells why.
        if (!letShiftGo(errorText(error, ""), shiftId)) throw error;
      }
      return true;
    },
    sheet,
    {
      key,
      done: (ended) => {
        if (ended) props.onClose();
      },
      failed: (error) => Alert.alert("Erreur", refusalText(error, "Impossible d'enregistrer le mouvement")),
    },
  );
  const submit = () => {
    const sent = draft.get();
    const checked = validateCashMovement(sent.type, sent.amount, sent.reason);
    // After a lost answer, what was recorded is read back first, whatever the form now holds.
    if (!checked.ok && !movement.lost) {
      Alert.alert(checked.title, checked.message);
      return;
    }
    if (checked.ok) void save.run(checked.body, sent);
    else void check.run(false);
  };

  // Closing after a lost answer reads the movement back first: recorded, it is told.
  const check = useAction(
    async (_closing: boolean) => {
      const settled = await movement.settle();
      if (settled === "running") throw new Error(STILL_RECORDING_TEXT);
      if (settled === "unknown") throw new Error(OUTCOME_UNKNOWN_TEXT);
      return settled;
    },
    sheet,
    {
      key: ["shift", props.shiftId, "movement-check"],
      done: (settled, closing) => {
        if (closing || settled === "recorded") props.onClose();
        else {
          // Nothing of the earlier attempt was recorded: the form is checked as it now stands.
          const { amount, reason } = draft.get();
          const checked = validateCashMovement(type, amount, reason);
          if (!checked.ok) Alert.alert(checked.title, checked.message);
        }
      },
      failed: (error) =>
        Alert.alert("Mouvement non vérifié", errorText(error, OUTCOME_UNKNOWN_TEXT), [
          { text: "Rester", style: "cancel" },
          { text: "Fermer quand même", style: "destructive", onPress: props.onClose },
        ]),
    },
  );
  const busy = save.busy || check.busy;
  const close = () => {
    if (busy) return;
    if (movement.lost) void check.run(true);
    else {
      // Closed with nothing outstanding, the movement is given up.
      draft.reset();
      props.onClose();
    }
  };
  const texts = CASH_MOVEMENT_TEXTS[type];

  return (
    <Sheet
      title="Mouvement de caisse"
      onClose={close}
      closeDisabled={busy}
      testID="cash-movement"
      footer={
        <SheetButton
          color={texts.color}
          name={texts.button}
          disabled={busy}
          onPress={submit}
          label={
            busy ? <ActivityIndicator accessibilityLabel="En cours" color={colors.onTint} /> : texts.button
          }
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
                onPress={() => draft.set({ type: value })}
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
        <FieldInput
          style={[sheetStyles.input, styles.amount]}
          text={draft.text("amount")}
          placeholder="0"
          placeholderTextColor={POS_COLORS.placeholder}
          inputMode="decimal"
          keyboardType="numeric"
          accessibilityLabel="Montant (Ar)"
        />
        <Text style={styles.label}>
          Motif <Text style={styles.star}>*</Text>
        </Text>
        <FieldInput
          style={[sheetStyles.input, styles.reason]}
          text={draft.text("reason")}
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
