/**
 * The two forms of the queue column: adding a waiting customer and booking a table. What was typed
 * is kept in the session's store by the column, so a form closed with "Annuler", or the screen left
 * and come back to, keeps it until it is sent.
 */
import { useState } from "react";
import { Pressable, StyleSheet, Text, View } from "react-native";
import { useBinding } from "@/hooks/useBinding";
import { checkDraftReservation } from "@/models/tablePlanner";
import type { QueueEntry, Reservation, Table } from "@/models/tables";
import { errorText, useAction, useIntent } from "@/queries/core";
import { recordedBody } from "@/queries/sentWords";
import { addToQueue, createReservation, listReservations, tableWrites } from "@/queries/tables";
import { Alert } from "@/utils/Alert";
import type { FieldFormat } from "@/utils/keptCaret";
import { getSyncedNow } from "@/utils/serverClock";
import type { TablesScreenContext } from "./TablesScreen";
import { TimePicker } from "./TimePicker";
import {
  checkReservationForm,
  DEFAULT_PLAY_CHOICE,
  formatTimeOfDay,
  readPartySize,
  typedDateText,
  typedDateToIso,
} from "./tablesRules";
import {
  ActionButton,
  CenteredSheet,
  DurationChips,
  Field,
  failedWith,
  LinkButton,
  T,
  uiStyles,
} from "./tablesUi";

export interface QueueFormState {
  name: string;
  phone: string;
  partySize: string;
  note: string;
  minutes: number;
}

export interface ReservationFormState extends QueueFormState {
  /** As typed, "jj/mm/aaaa". */
  date: string;
  time: string;
}

export const EMPTY_QUEUE_FORM: QueueFormState = {
  name: "",
  phone: "",
  partySize: "",
  note: "",
  minutes: DEFAULT_PLAY_CHOICE,
};

export const PARTY_SIZE_LABEL = "Nombre de personnes (optionnel)";

const PARTY_SIZE_REFUSED = {
  title: "Nombre de personnes invalide",
  message: "Indiquez le nombre de personnes en chiffres, ou laissez le champ vide.",
};

const DATE_FORMAT: FieldFormat = { shown: typedDateText, kept: (c) => c >= "0" && c <= "9" };

function PartyFields(props: {
  form: QueueFormState;
  onChange: (patch: Partial<QueueFormState>) => void;
  withNote?: boolean;
}) {
  const { form, onChange, withNote = true } = props;
  return (
    <View>
      <Field label="Nom *" value={form.name} onChangeText={(name) => onChange({ name })} />
      <Field
        label="Téléphone (optionnel)"
        value={form.phone}
        keyboardType="phone-pad"
        inputMode="tel"
        onChangeText={(phone) => onChange({ phone })}
      />
      <Field
        label={PARTY_SIZE_LABEL}
        value={form.partySize}
        keyboardType="number-pad"
        inputMode="numeric"
        onChangeText={(partySize) => onChange({ partySize })}
      />
      {withNote ? (
        <Field
          label="Note (optionnel)"
          value={form.note}
          multiline
          onChangeText={(note) => onChange({ note })}
        />
      ) : null}
    </View>
  );
}

export function QueueFormSheet(props: {
  ctx: TablesScreenContext;
  form: QueueFormState;
  setForm: (next: (form: QueueFormState) => QueueFormState) => void;
  onClose: () => void;
}) {
  const { ctx, form, setForm, onClose } = props;
  // One customer added, kept across the form's closing and opening until its outcome is known.
  const addKey = tableWrites.addToQueue(ctx.storeId);
  // Told with the customer the lost press sent (kept with its intent), even once another is typed.
  const addIntent = useIntent(addKey, {
    recorded: (answer, kept) => {
      const sent = kept as QueueFormState | undefined;
      const name = recordedBody<{ name?: string }>(answer)?.name ?? sent?.name.trim() ?? "";
      Alert.alert("File d'attente", `${name} est dans la file d'attente.`);
      setForm((now) => (now === sent ? EMPTY_QUEUE_FORM : now));
      ctx.reload();
    },
  });
  const add = useAction(
    async () => {
      if (form.name.trim() === "") {
        Alert.alert("Nom requis", "Indiquez au moins un nom.");
        return false;
      }
      const party = readPartySize(form.partySize);
      if (!party.ok) {
        Alert.alert(PARTY_SIZE_REFUSED.title, PARTY_SIZE_REFUSED.message);
        return false;
      }
      const entry = {
        storeId: ctx.storeId,
        name: form.name.trim(),
        phone: form.phone.trim(),
        partySize: party.value,
        note: form.note.trim(),
        expectedDurationMinutes: form.minutes,
      };
      const sent = form;
      if ((await addIntent.send(entry, (key) => addToQueue(entry, key), sent)) === undefined) return false;
      // The form is emptied once its customer is added, unless typed again since (even closed).
      setForm((now) => (now === sent ? EMPTY_QUEUE_FORM : now));
      ctx.reload();
      return true;
    },
    useBinding(ctx.storeId, `Ajout de ${form.name.trim()} à la file d'attente refusé`),
    {
      key: addKey,
      // The form closes only while it is the one shown.
      done: (added) => {
        if (added) onClose();
      },
      failed: failedWith("Impossible d'ajouter à la file d'attente"),
    },
  );

  return (
    <CenteredSheet
      title="Ajouter à la file d'attente"
      onClose={onClose}
      testID="queue-form"
      footer={
        <>
          <ActionButton label="Ajouter" busy={add.busy} onPress={() => void add.run()} />
          <LinkButton label="Annuler" onPress={onClose} />
        </>
      }
    >
      <PartyFields form={form} onChange={(patch) => setForm((f) => ({ ...f, ...patch }))} />
      <DurationChips value={form.minutes} onChange={(minutes) => setForm((f) => ({ ...f, minutes }))} />
    </CenteredSheet>
  );
}

/** Today's bookings, read to check a new one; a failure to read them says so. */
async function todaysBookings(storeId: string, today: string): Promise<Reservation[]> {
  try {
    return await listReservations(storeId, today);
  } catch (error) {
    throw new Error(errorText(error, "Impossible de vérifier les réservations du jour"));
  }
}

export function ReservationFormSheet(props: {
  ctx: TablesScreenContext;
  form: ReservationFormState;
  setForm: (next: (form: ReservationFormState) => ReservationFormState) => void;
  onClose: () => void;
  today: string;
  /** The reservations listed, when the column shows today. */
  todaysReservations: Reservation[] | null;
  tables: Table[];
  queue: QueueEntry[];
}) {
  const { ctx, form, setForm, onClose, today } = props;
  const [timePickerOpen, setTimePickerOpen] = useState(false);

  const bookKey = tableWrites.book(ctx.storeId);
  // Told with the booking the lost press sent (kept with its intent), even once another is typed.
  const bookIntent = useIntent(bookKey, {
    recorded: (answer, kept) => {
      const sent = kept as ReservationFormState | undefined;
      const name = recordedBody<{ name?: string }>(answer)?.name ?? sent?.name.trim() ?? "";
      Alert.alert("Réservation", `La réservation de ${name} est enregistrée.`);
      setForm((now) => (now === sent ? { ...EMPTY_QUEUE_FORM, date: now.date, time: "" } : now));
      ctx.reload();
    },
  });
  const book = async (reservedFor: string, partySize: number | undefined) => {
    const sent = form;
    const reservation = {
      storeId: ctx.storeId,
      name: form.name.trim(),
      phone: form.phone.trim(),
      partySize,
      reservedFor,
      note: form.note.trim(),
      expectedDurationMinutes: form.minutes,
    };
    if (
      (await bookIntent.send(reservation, (key) => createReservation(reservation, key), sent)) === undefined
    )
      return false;
    // Emptied once booked (the date kept), unless typed again since, even with the form closed.
    setForm((now) => (now === sent ? { ...EMPTY_QUEUE_FORM, date: now.date, time: "" } : now));
    ctx.reload();
    return true;
  };

  const submit = useAction(
    async (proposedIso?: string) => {
      const party = readPartySize(form.partySize);
      if (proposedIso) {
        return book(proposedIso, party.ok ? party.value : undefined);
      }
      const nowMs = getSyncedNow();
      const date = typedDateToIso(form.date);
      const checked = checkReservationForm({ ...form, date }, nowMs);
      if (!checked.ok) {
        Alert.alert(checked.title, checked.message);
        return false;
      }
      if (!party.ok) {
        Alert.alert(PARTY_SIZE_REFUSED.title, PARTY_SIZE_REFUSED.message);
        return false;
      }
      if (date === today) {
        // Today's pending bookings, whatever day the column shows.
        const todays = props.todaysReservations ?? (await todaysBookings(ctx.storeId, today));
        const pending = todays.filter((r) => r.status === "PENDING");
        const trial = checkDraftReservation(
          checked.reservedFor,
          form.minutes,
          props.tables,
          props.queue,
          pending,
          nowMs,
        );
        if (trial && !trial.fits) {
          const slot = formatTimeOfDay(trial.availableAtMs);
          const proposed = new Date(trial.availableAtMs).toISOString();
          Alert.alert(
            "Créneau non disponible",
            `Aucune table ne sera libre à ${form.time} vu la file d'attente / les réservations déjà prévues. ` +
              `Prochain créneau réaliste : ~${slot} (${trial.tableName}).`,
            [
              { text: "Annuler", style: "cancel" },
              { text: `Utiliser ${slot}`, onPress: () => void submit.run(proposed) },
            ],
          );
          return false;
        }
      }
      return book(checked.reservedFor, party.value);
    },
    useBinding(ctx.storeId, `Réservation de ${form.name.trim()} refusée`),
    {
      key: bookKey,
      // The form closes only while it is the one shown.
      done: (booked) => {
        if (booked) onClose();
      },
      failed: failedWith("Impossible de créer la réservation"),
    },
  );

  return (
    <>
      <CenteredSheet
        title="Nouvelle réservation"
        onClose={onClose}
        testID="reservation-form"
        footer={
          <>
            <ActionButton label="Réserver" busy={submit.busy} onPress={() => void submit.run()} />
            <LinkButton label="Annuler" onPress={onClose} />
          </>
        }
      >
        <PartyFields
          form={form}
          withNote={false}
          onChange={(patch) => setForm((f) => ({ ...f, ...patch }))}
        />
        <Field
          label="Date"
          value={form.date}
          format={DATE_FORMAT}
          placeholder="jj/mm/aaaa"
          inputMode="numeric"
          keyboardType="number-pad"
          testID="reservation-date"
          onChangeText={(date) => setForm((f) => ({ ...f, date }))}
        />
        <Text style={uiStyles.label}>Heure</Text>
        <Pressable
          accessibilityRole="button"
          accessibilityLabel={`Heure : ${form.time || "Choisir une heure"}`}
          testID="reservation-time"
          onPress={() => setTimePickerOpen(true)}
          style={[uiStyles.input, styles.timeField]}
        >
          <Text style={form.time ? styles.timeText : styles.timePlaceholder}>
            {form.time || "Choisir une heure"}
          </Text>
        </Pressable>
        <Field
          label="Note (optionnel)"
          value={form.note}
          multiline
          onChangeText={(note) => setForm((f) => ({ ...f, note }))}
        />
        <DurationChips value={form.minutes} onChange={(minutes) => setForm((f) => ({ ...f, minutes }))} />
      </CenteredSheet>
      {timePickerOpen ? (
        <TimePicker
          time={form.time}
          onChange={(time) => setForm((f) => ({ ...f, time }))}
          onClose={() => setTimePickerOpen(false)}
        />
      ) : null}
    </>
  );
}

const styles = StyleSheet.create({
  timeField: { marginBottom: 12 },
  timeText: { fontSize: 15, color: T.text },
  timePlaceholder: { fontSize: 15, color: T.grey },
});
