/** The left column of the tables screen: the waiting queue and the reservations of the shown day. */
import { createElement, useState } from "react";
import { Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { useAction } from "@/hooks/useAction";
import { useBinding } from "@/hooks/useBinding";
import { RESERVATION_STATUS_LABELS } from "@/i18n/labels";
import { formatMoney } from "@/models/cart";
import {
  checkDraftReservation,
  playMinutes,
  type SlotAssignment,
  type TablePlanResult,
} from "@/models/tablePlanner";
import type { QueueEntry, Reservation, Table } from "@/models/tables";
import { errorText } from "@/services/api/api";
import {
  addToQueue,
  createReservation,
  linkQueueOrder,
  listOpenOrders,
  listReservations,
  resolveQueueEntry,
  resolveReservation,
  type StartSessionBody,
  startTableSession,
} from "@/services/api/poolTableService";
import { Alert } from "@/utils/Alert";
import { speak, startAnnouncementText } from "@/utils/announcements";
import { getSyncedNow } from "@/utils/serverClock";
import type { TablesScreenContext } from "./TablesScreen";
import {
  BOOKING_HOURS,
  BOOKING_MINUTES,
  checkReservationForm,
  columnRows,
  DEFAULT_PLAY_CHOICE,
  fieldDateText,
  formatDurationShort,
  formatElapsed,
  formatTimeOfDay,
  type LeftTab,
  laterDate,
  readPartySize,
  seatFailureMessage,
  shiftShownDate,
  shownDateLabel,
  toMs,
} from "./tablesRules";
import {
  ActionButton,
  attempt,
  CenteredSheet,
  DurationChips,
  Field,
  LinkButton,
  T,
  uiStyles,
} from "./tablesUi";

interface ColumnProps {
  ctx: TablesScreenContext;
  now: number;
  today: string;
  shownDate: string;
  setShownDate: (date: string) => void;
  tables: Table[];
  freeTables: Table[];
  queue: QueueEntry[];
  reservations: Reservation[];
  plan: TablePlanResult;
  bottomInset: number;
}

interface QueueFormState {
  name: string;
  phone: string;
  partySize: string;
  note: string;
  minutes: number;
}

interface ReservationFormState extends QueueFormState {
  date: string;
  time: string;
}

const EMPTY_QUEUE_FORM: QueueFormState = {
  name: "",
  phone: "",
  partySize: "",
  note: "",
  minutes: DEFAULT_PLAY_CHOICE,
};

const PARTY_SIZE_REFUSED = {
  title: "Nombre de personnes invalide",
  message: "Indiquez le nombre de personnes en chiffres, ou laissez le champ vide.",
};

const TAB_TITLES: Record<LeftTab, string> = {
  all: "File & réservations",
  queue: "File d'attente",
  reservations: "Réservations",
};

const MINUTE_MS = 60_000;

export function QueueColumn(props: ColumnProps) {
  const { ctx, now, today, shownDate, setShownDate, queue, reservations, plan } = props;
  const [tab, setTab] = useState<LeftTab>("all");
  const [queueForm, setQueueForm] = useState<QueueFormState>(EMPTY_QUEUE_FORM);
  const [queueFormOpen, setQueueFormOpen] = useState(false);
  const [resForm, setResForm] = useState<ReservationFormState>({
    ...EMPTY_QUEUE_FORM,
    date: today,
    time: "",
  });
  const [resFormOpen, setResFormOpen] = useState(false);
  const [timePickerOpen, setTimePickerOpen] = useState(false);

  const shownIsToday = shownDate === today;
  const rows = columnRows(tab, shownIsToday, queue, reservations, plan);

  const column = useBinding("queue", null);
  const addQueueEntry = useAction(async () => {
    const form = queueForm;
    if (form.name.trim() === "") {
      Alert.alert("Nom requis", "Indiquez au moins un nom.");
      return;
    }
    const party = readPartySize(form.partySize);
    if (!party.ok) {
      Alert.alert(PARTY_SIZE_REFUSED.title, PARTY_SIZE_REFUSED.message);
      return;
    }
    const done = await attempt(
      () =>
        addToQueue({
          storeId: ctx.storeId,
          name: form.name.trim(),
          phone: form.phone.trim(),
          partySize: party.value,
          note: form.note.trim(),
          expectedDurationMinutes: form.minutes,
        }),
      "Impossible d'ajouter à la file d'attente",
    );
    if (!done) return;
    setQueueForm(EMPTY_QUEUE_FORM);
    setQueueFormOpen(false);
    ctx.reload();
  }, column);

  const book = async (form: ReservationFormState, reservedFor: string, partySize: number | undefined) => {
    const done = await attempt(
      () =>
        createReservation({
          storeId: ctx.storeId,
          name: form.name.trim(),
          phone: form.phone.trim(),
          partySize,
          reservedFor,
          note: form.note.trim(),
          expectedDurationMinutes: form.minutes,
        }),
      "Impossible de créer la réservation",
    );
    if (!done) return;
    setResForm((f) => ({ ...EMPTY_QUEUE_FORM, date: f.date, time: "" }));
    setResFormOpen(false);
    ctx.reload();
  };

  const submitReservation = useAction(async (proposedIso?: string) => {
    const form = resForm;
    const party = readPartySize(form.partySize);
    if (proposedIso) {
      await book(form, proposedIso, party.ok ? party.value : undefined);
      return;
    }
    const nowMs = getSyncedNow();
    const checked = checkReservationForm(form, nowMs);
    if (!checked.ok) {
      Alert.alert(checked.title, checked.message);
      return;
    }
    if (!party.ok) {
      Alert.alert(PARTY_SIZE_REFUSED.title, PARTY_SIZE_REFUSED.message);
      return;
    }
    if (form.date === today) {
      // Today's pending bookings, whatever day the column shows.
      let pending: Reservation[];
      try {
        const todays = shownIsToday ? reservations : await listReservations(ctx.storeId, today);
        pending = todays.filter((r) => r.status === "PENDING");
      } catch (error) {
        Alert.alert("Erreur", errorText(error, "Impossible de vérifier les réservations du jour"));
        return;
      }
      const trial = checkDraftReservation(
        checked.reservedFor,
        form.minutes,
        props.tables,
        queue,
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
            { text: `Utiliser ${slot}`, onPress: () => void submitReservation.run(proposed) },
          ],
        );
        return;
      }
    }
    await book(form, checked.reservedFor, party.value);
  }, column);

  const openAdd = () =>
    Alert.alert("Ajouter", "", [
      { text: "Annuler", style: "cancel" },
      { text: "File d'attente", onPress: () => setQueueFormOpen(true) },
      {
        text: "Réservation",
        onPress: () => {
          setResForm((f) => ({ ...f, date: laterDate(shownDate, today) }));
          setResFormOpen(true);
        },
      },
    ]);

  const queueCount = queue.length;
  return (
    <View style={styles.column} testID="queue-column">
      <View style={styles.tabs} accessibilityRole="tablist">
        {(["all", "queue", "reservations"] as const).map((t) => {
          const label =
            t === "all" ? "Tout" : t === "queue" ? `File${queueCount > 0 ? ` (${queueCount})` : ""}` : "Résa";
          const active = tab === t;
          return (
            <Pressable
              key={t}
              accessibilityRole="tab"
              accessibilityState={{ selected: active }}
              onPress={() => setTab(t)}
              style={[styles.tab, active && styles.tabActive]}
            >
              <Text style={[styles.tabText, active && styles.tabTextActive]}>{label}</Text>
            </Pressable>
          );
        })}
      </View>
      <View style={styles.header}>
        <Text style={styles.headerTitle}>{TAB_TITLES[tab]}</Text>
        <ActionButton label="+ Ajouter" color={T.dark} small onPress={openAdd} testID="queue-add" />
      </View>
      <View style={styles.dateBar}>
        <Pressable
          accessibilityRole="button"
          accessibilityLabel="Jour précédent"
          onPress={() => setShownDate(shiftShownDate(shownDate, -1))}
        >
          <Text style={styles.arrow}>◀</Text>
        </Pressable>
        <Pressable accessibilityRole="button" onPress={() => setShownDate(today)}>
          <Text style={styles.dateText}>
            {shownDateLabel(shownDate)}
            {shownIsToday ? " (aujourd'hui)" : ""}
          </Text>
        </Pressable>
        <Pressable
          accessibilityRole="button"
          accessibilityLabel="Jour suivant"
          onPress={() => setShownDate(shiftShownDate(shownDate, 1))}
        >
          <Text style={styles.arrow}>▶</Text>
        </Pressable>
      </View>
      <ScrollView contentContainerStyle={{ paddingBottom: props.bottomInset }}>
        {rows.length === 0 ? (
          <Text style={styles.empty}>
            {shownIsToday ? "Personne en attente ni de réservation." : "Aucune réservation ce jour-là."}
          </Text>
        ) : null}
        {rows.map((row) =>
          row.kind === "queue" ? (
            <QueueRow
              key={`q-${row.entry.id}`}
              ctx={ctx}
              entry={row.entry}
              position={row.position}
              assignment={row.assignment}
              now={now}
              freeTables={props.freeTables}
            />
          ) : (
            <ReservationRow
              key={`r-${row.reservation.id}`}
              ctx={ctx}
              reservation={row.reservation}
              assignment={row.assignment}
              freeTables={props.freeTables}
            />
          ),
        )}
      </ScrollView>

      {queueFormOpen ? (
        <CenteredSheet
          title="Ajouter à la file d'attente"
          onClose={() => setQueueFormOpen(false)}
          testID="queue-form"
          footer={
            <>
              <ActionButton
                label="Ajouter"
                busy={addQueueEntry.busy}
                onPress={() => void addQueueEntry.run()}
              />
              <LinkButton label="Annuler" onPress={() => setQueueFormOpen(false)} />
            </>
          }
        >
          <PartyFields form={queueForm} onChange={(patch) => setQueueForm((f) => ({ ...f, ...patch }))} />
          <DurationChips
            value={queueForm.minutes}
            onChange={(minutes) => setQueueForm((f) => ({ ...f, minutes }))}
          />
        </CenteredSheet>
      ) : null}

      {resFormOpen ? (
        <CenteredSheet
          title="Nouvelle réservation"
          onClose={() => setResFormOpen(false)}
          testID="reservation-form"
          footer={
            <>
              <ActionButton
                label="Réserver"
                busy={submitReservation.busy}
                onPress={() => void submitReservation.run()}
              />
              <LinkButton label="Annuler" onPress={() => setResFormOpen(false)} />
            </>
          }
        >
          <PartyFields
            form={resForm}
            withNote={false}
            onChange={(patch) => setResForm((f) => ({ ...f, ...patch }))}
          />
          <Text style={uiStyles.label}>Date</Text>
          {/* The web view writes a date input's day in its own locale: the field shows the day the
              French way and the input, laid over it unseen, still opens the calendar. */}
          <View style={[uiStyles.input, styles.dateField]}>
            <Text style={resForm.date ? styles.timeText : styles.timePlaceholder}>
              {fieldDateText(resForm.date) || "jj/mm/aaaa"}
            </Text>
            {createElement("input", {
              type: "date",
              value: resForm.date,
              min: today,
              "aria-label": "Date",
              "data-testid": "reservation-date",
              onChange: (event: { target: { value: string } }) => {
                const date = event.target.value;
                setResForm((f) => ({ ...f, date }));
              },
              onClick: (event: { currentTarget: { showPicker?: () => void } }) => {
                try {
                  event.currentTarget.showPicker?.();
                } catch {
                  // A web view without the calendar keeps the input's own editing.
                }
              },
              style: dateInputStyle,
            })}
          </View>
          <Text style={[uiStyles.label, styles.spaced]}>Heure</Text>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel="Heure"
            testID="reservation-time"
            onPress={() => setTimePickerOpen(true)}
            style={[uiStyles.input, styles.timeField]}
          >
            <Text style={resForm.time ? styles.timeText : styles.timePlaceholder}>
              {resForm.time || "Choisir une heure"}
            </Text>
          </Pressable>
          <Field
            label="Note (optionnel)"
            value={resForm.note}
            multiline
            onChangeText={(note) => setResForm((f) => ({ ...f, note }))}
          />
          <DurationChips
            value={resForm.minutes}
            onChange={(minutes) => setResForm((f) => ({ ...f, minutes }))}
          />
        </CenteredSheet>
      ) : null}

      {timePickerOpen ? (
        <TimePicker
          time={resForm.time}
          onChange={(time) => setResForm((f) => ({ ...f, time }))}
          onClose={() => setTimePickerOpen(false)}
        />
      ) : null}
    </View>
  );
}

const dateInputStyle = {
  position: "absolute",
  inset: 0,
  width: "100%",
  height: "100%",
  opacity: 0,
  border: 0,
  padding: 0,
  margin: 0,
  cursor: "pointer",
};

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
        label="Nombre de personnes (optionnel)"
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

function TimePicker(props: { time: string; onChange: (time: string) => void; onClose: () => void }) {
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
      <View style={styles.pickerColumns}>
        <View style={styles.pickerColumn}>
          {BOOKING_HOURS.map((h) => (
            <Pressable
              key={h}
              accessibilityRole="button"
              accessibilityLabel={`${h} h`}
              accessibilityState={{ selected: h === hour }}
              onPress={() => props.onChange(`${h}:${minute || "00"}`)}
              style={[styles.pickerCell, h === hour && styles.pickerCellChosen]}
            >
              <Text style={[styles.pickerText, h === hour && styles.pickerTextChosen]}>{h}</Text>
            </Pressable>
          ))}
        </View>
        <Text style={styles.pickerColon}>:</Text>
        <View style={styles.pickerColumn}>
          {BOOKING_MINUTES.map((m) => (
            <Pressable
              key={m}
              accessibilityRole="button"
              accessibilityLabel={`${m} min`}
              accessibilityState={{ selected: m === minute }}
              onPress={() => props.onChange(`${hour || "08"}:${m}`)}
              style={[styles.pickerCell, m === minute && styles.pickerCellChosen]}
            >
              <Text style={[styles.pickerText, m === minute && styles.pickerTextChosen]}>{m}</Text>
            </Pressable>
          ))}
        </View>
      </View>
    </CenteredSheet>
  );
}

function planColour(waiting: boolean): string {
  return waiting ? T.amber : T.green;
}

/**
 * Marks a waiting party or a booking as seated, then starts its table's session; a session that
 * cannot start reloads the board and says what was already done.
 */
async function seatAndStart(
  ctx: TablesScreenContext,
  table: Table,
  markSeated: () => Promise<unknown>,
  party: Omit<StartSessionBody, "shiftId" | "deviceId"> & { customerName: string },
  failure: Parameters<typeof seatFailureMessage>[1],
) {
  const done = await attempt(() => markSeated(), "Impossible de placer et démarrer la session");
  if (!done) return;
  try {
    await startTableSession(table.id, { shiftId: ctx.shiftId, deviceId: ctx.deviceId, ...party });
  } catch (error) {
    ctx.reload();
    Alert.alert(
      "Erreur",
      seatFailureMessage(errorText(error, "Impossible de placer et démarrer la session"), failure),
    );
    return;
  }
  ctx.reload();
  void speak(startAnnouncementText(table.name, party.customerName));
}

function QueueRow(props: {
  ctx: TablesScreenContext;
  entry: QueueEntry;
  position: number;
  assignment: SlotAssignment | null;
  now: number;
  freeTables: Table[];
}) {
  const { ctx, entry, position, assignment, now, freeTables } = props;
  const createdMs = toMs(entry.createdAt);

  const row = useBinding(entry.id, null);
  const remove = useAction(async () => {
    const done = await attempt(
      () => resolveQueueEntry(entry.id, "CANCELLED"),
      "Impossible de mettre à jour la file d'attente",
    );
    if (!done) return;
    ctx.reload();
  }, row);

  const link = useAction(async (orderId?: string) => {
    try {
      await linkQueueOrder(entry.id, { orderId, deviceId: ctx.deviceId, shiftId: ctx.shiftId });
    } catch (error) {
      Alert.alert(
        "Erreur",
        errorText(error, orderId ? "Impossible de lier la commande" : "Impossible d'ouvrir la commande"),
      );
      return;
    }
    ctx.reload();
  }, row);

  const seatWith = (table: Table, orderId: string | undefined) =>
    seatAndStart(
      ctx,
      table,
      () => resolveQueueEntry(entry.id, "SEATED"),
      { customerName: entry.name, orderId, expectedDurationMinutes: entry.expectedDurationMinutes },
      {
        kind: "queue",
        name: entry.name,
        minutes: entry.expectedDurationMinutes,
        orderReference: orderId ? entry.order?.reference : undefined,
      },
    );
  const seatWithNewOrder = useAction((table: Table) => seatWith(table, undefined), row);

  // The linked order may have been paid or cancelled while the customer waited: it is checked
  // before the entry leaves the queue, and then the table can start with a new order instead.
  const seat = useAction(async (table: Table) => {
    const { orderId } = entry;
    if (orderId) {
      let open: { id: string }[] = [];
      const listed = await attempt(async () => {
        open = await listOpenOrders(ctx.storeId);
      }, "Impossible de placer et démarrer la session");
      if (!listed) return;
      if (!open.some((o) => o.id === orderId)) {
        const reference = entry.order?.reference ?? "liée";
        Alert.alert(
          "Commande fermée",
          `La commande ${reference} de "${entry.name}" a été payée ou annulée. Démarrer ${table.name} avec une nouvelle commande ?`,
          [
            { text: "Annuler", style: "cancel" },
            { text: "Nouvelle commande", onPress: () => void seatWithNewOrder.run(table) },
          ],
        );
        return;
      }
    }
    await seatWith(table, orderId);
  }, row);

  const chooseTable = () =>
    ctx.openTableChooser({ name: entry.name, onPick: (table) => void seat.run(table) });

  const onPlace = () => {
    if (!ctx.requireShift()) return;
    if (freeTables.length === 0) {
      Alert.alert(
        "Aucune table libre",
        "Toutes les tables sont occupées — attendez qu'une table se libère avant de placer.",
      );
      return;
    }
    const before = position - 1;
    if (before > 0) {
      Alert.alert(
        "Ce n'est pas son tour",
        `${before} personne(s) attendent avant "${entry.name}" dans la file — la placer quand même ?`,
        [
          { text: "Non", style: "cancel" },
          { text: "Oui, quand même", style: "destructive", onPress: chooseTable },
        ],
      );
      return;
    }
    chooseTable();
  };

  const onOrder = () =>
    Alert.alert(`Commande pour ${entry.name}`, "", [
      { text: "Annuler", style: "cancel" },
      { text: "Nouvelle commande", onPress: () => void link.run() },
      {
        text: "Commande existante",
        onPress: () => ctx.openOrderPicker({ onPick: (order) => link.run(order.id), waitForPick: false }),
      },
    ]);

  const waiting = !!assignment && assignment.availableAtMs > now;
  const planText = !assignment
    ? "Aucune table configurée"
    : waiting
      ? `${assignment.tableName} dans ~${formatDurationShort(assignment.availableAtMs - now)} (vers ${formatTimeOfDay(assignment.availableAtMs)})`
      : `${assignment.tableName} disponible maintenant`;
  const minutes = playMinutes(entry.expectedDurationMinutes);

  return (
    <View style={styles.row} testID={`queue-row-${entry.name}`}>
      <View style={styles.badge}>
        <Text style={styles.badgeText}>{position}</Text>
      </View>
      <View style={styles.rowBody}>
        <Text style={styles.rowTitle}>
          🕐 {entry.name}
          {entry.partySize ? ` · ${entry.partySize} pers.` : ""}
        </Text>
        <Text style={styles.rowLine}>
          Arrivé à {formatTimeOfDay(createdMs)} · attend depuis {formatElapsed(createdMs, now)}
          {entry.phone ? ` · ${entry.phone}` : ""} · {formatDurationShort(minutes * MINUTE_MS)} de jeu prévu
        </Text>
        <Text style={[styles.planLine, { color: planColour(waiting) }]}>{planText}</Text>
        {entry.note ? <Text style={styles.rowNote}>{entry.note}</Text> : null}
        {entry.order ? (
          ctx.canAddArticles ? (
            <Pressable accessibilityRole="link" onPress={() => ctx.addArticles(entry.order?.id ?? "")}>
              <Text style={styles.orderLink}>
                🧾 {entry.order.reference} · {formatMoney(entry.order.total)} · voir/ajouter des articles
              </Text>
            </Pressable>
          ) : (
            <Text style={styles.orderText}>
              🧾 {entry.order.reference} · {formatMoney(entry.order.total)}
            </Text>
          )
        ) : null}
      </View>
      <View style={styles.rowActions}>
        <ActionButton
          label="Placé"
          small
          color={freeTables.length > 0 ? T.green : T.grey}
          busy={seat.busy || seatWithNewOrder.busy}
          onPress={onPlace}
        />
        {!entry.orderId ? (
          <ActionButton label="Commander" small outlined color={T.dark} busy={link.busy} onPress={onOrder} />
        ) : null}
        <ActionButton
          label="Retirer"
          small
          outlined
          color={T.body}
          busy={remove.busy}
          onPress={() =>
            Alert.alert("Retirer", `Retirer "${entry.name}" de la file d'attente ?`, [
              { text: "Non", style: "cancel" },
              { text: "Oui", onPress: () => void remove.run() },
            ])
          }
        />
      </View>
    </View>
  );
}

function ReservationRow(props: {
  ctx: TablesScreenContext;
  reservation: Reservation;
  assignment: SlotAssignment | null | undefined;
  freeTables: Table[];
}) {
  const { ctx, reservation: r, assignment, freeTables } = props;

  const row = useBinding(r.id, null);
  const resolve = useAction(async (status: "NO_SHOW" | "CANCELLED") => {
    const done = await attempt(
      () => resolveReservation(r.id, status),
      "Impossible de mettre à jour la réservation",
    );
    if (!done) return;
    ctx.reload();
  }, row);

  const start = useAction(
    (table: Table) =>
      seatAndStart(
        ctx,
        table,
        () => resolveReservation(r.id, "ARRIVED"),
        { customerName: r.name, expectedDurationMinutes: r.expectedDurationMinutes },
        { kind: "reservation", name: r.name, minutes: r.expectedDurationMinutes },
      ),
    row,
  );

  const onStart = () => {
    if (!ctx.requireShift()) return;
    if (freeTables.length === 0) {
      Alert.alert(
        "Aucune table libre",
        "Toutes les tables sont occupées — attendez qu'une table se libère avant de démarrer.",
      );
      return;
    }
    ctx.openTableChooser({ name: r.name, onPick: (table) => void start.run(table) });
  };

  const confirm = (status: "NO_SHOW" | "CANCELLED") =>
    Alert.alert(
      status === "NO_SHOW" ? "Marquer absent" : "Annuler",
      status === "NO_SHOW"
        ? `Marquer "${r.name}" comme absent(e) ?`
        : `Annuler la réservation de "${r.name}" ?`,
      [
        { text: "Non", style: "cancel" },
        { text: "Oui", onPress: () => void resolve.run(status) },
      ],
    );

  const minutes = playMinutes(r.expectedDurationMinutes);
  let planLine: { text: string; colour: string } | null = null;
  if (assignment === null) planLine = { text: "Aucune table configurée", colour: T.muted };
  else if (assignment)
    planLine = assignment.fits
      ? {
          text: `${assignment.tableName} disponible à temps (vers ${formatTimeOfDay(assignment.availableAtMs)})`,
          colour: T.green,
        }
      : {
          text: `⚠️ Conflit — prochain créneau réaliste ~${formatTimeOfDay(assignment.availableAtMs)} (${assignment.tableName})`,
          colour: T.amber,
        };

  return (
    <View style={styles.row} testID={`reservation-row-${r.name}`}>
      <View style={styles.rowBody}>
        <Text style={styles.rowTitle}>
          📅 {formatTimeOfDay(toMs(r.reservedFor))} · {r.name}
          {r.partySize ? ` · ${r.partySize} pers.` : ""}
        </Text>
        <Text style={styles.rowLine}>
          {RESERVATION_STATUS_LABELS[r.status] ?? r.status}
          {r.phone ? ` · ${r.phone}` : ""} · {formatDurationShort(minutes * MINUTE_MS)} de jeu prévu
        </Text>
        {planLine ? <Text style={[styles.planLine, { color: planLine.colour }]}>{planLine.text}</Text> : null}
        {r.note ? <Text style={styles.rowNote}>{r.note}</Text> : null}
      </View>
      <View style={styles.rowActions}>
        <ActionButton
          label="Démarrer"
          small
          color={freeTables.length > 0 ? T.green : T.grey}
          busy={start.busy}
          onPress={onStart}
        />
        <ActionButton
          label="Absent"
          small
          outlined
          color={T.body}
          busy={resolve.busy}
          onPress={() => confirm("NO_SHOW")}
        />
        <ActionButton
          label="Annuler"
          small
          outlined
          color={T.body}
          busy={resolve.busy}
          onPress={() => confirm("CANCELLED")}
        />
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  column: { width: 340, backgroundColor: T.white, borderRightWidth: 1, borderRightColor: T.line },
  tabs: { flexDirection: "row", borderBottomWidth: 1, borderBottomColor: T.line },
  tab: {
    flex: 1,
    paddingVertical: 10,
    alignItems: "center",
    borderBottomWidth: 2,
    borderBottomColor: "transparent",
  },
  tabActive: { borderBottomColor: T.accent },
  tabText: { color: T.muted, fontWeight: "600" },
  tabTextActive: { color: T.accent },
  header: {
    flexDirection: "row",
    alignItems: "center",
    justifyContent: "space-between",
    paddingHorizontal: 12,
    paddingTop: 12,
  },
  headerTitle: { fontSize: 16, fontWeight: "700", color: T.text },
  dateBar: {
    flexDirection: "row",
    alignItems: "center",
    justifyContent: "space-between",
    paddingHorizontal: 12,
    paddingVertical: 10,
    borderBottomWidth: 1,
    borderBottomColor: T.line,
  },
  arrow: { fontSize: 16, color: T.body, paddingHorizontal: 8 },
  dateText: { fontSize: 14, fontWeight: "600", color: T.text },
  empty: { color: T.muted, padding: 16, textAlign: "center" },
  row: {
    flexDirection: "row",
    gap: 8,
    padding: 12,
    borderBottomWidth: 1,
    borderBottomColor: T.line,
  },
  badge: {
    width: 24,
    height: 24,
    borderRadius: 12,
    backgroundColor: T.dark,
    alignItems: "center",
    justifyContent: "center",
  },
  badgeText: { color: T.white, fontSize: 12, fontWeight: "700" },
  rowBody: { flex: 1, gap: 2 },
  rowTitle: { fontSize: 14, fontWeight: "700", color: T.text },
  rowLine: { fontSize: 12, color: T.muted },
  planLine: { fontSize: 12, fontWeight: "600" },
  rowNote: { fontSize: 12, color: T.body, fontStyle: "italic" },
  orderLink: { fontSize: 12, color: T.blue, fontWeight: "600" },
  orderText: { fontSize: 12, color: T.body },
  rowActions: { gap: 4, width: 92 },
  spaced: { marginTop: 12 },
  timeField: { marginBottom: 12 },
  dateField: { position: "relative" },
  timeText: { fontSize: 15, color: T.text },
  timePlaceholder: { fontSize: 15, color: T.grey },
  pickerColumns: {
    flexDirection: "row",
    alignItems: "flex-start",
    justifyContent: "center",
    gap: 8,
    marginBottom: 12,
  },
  pickerColumn: { gap: 4 },
  pickerColon: { fontSize: 20, fontWeight: "700", color: T.text, paddingTop: 4 },
  pickerCell: { paddingVertical: 6, paddingHorizontal: 16, borderRadius: 6 },
  pickerCellChosen: { backgroundColor: T.accent },
  pickerText: { fontSize: 15, color: T.text },
  pickerTextChosen: { color: T.white, fontWeight: "700" },
});
