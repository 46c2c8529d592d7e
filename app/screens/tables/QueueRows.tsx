/** The rows of the queue column: a waiting customer, a booking; each seats its party on a free table. */
import { useRef } from "react";
import { Pressable, StyleSheet, Text, View } from "react-native";
import { useBinding } from "@/hooks/useBinding";
import { RESERVATION_STATUS_LABELS } from "@/i18n/labels";
import { formatMoney } from "@/models/cart";
import { playMinutes, type SlotAssignment } from "@/models/tablePlanner";
import type { QueueEntry, Reservation, Table } from "@/models/tables";
import { errorText, useAction, useIntent } from "@/queries/core";
import {
  linkQueueOrder,
  resolveQueueEntry,
  resolveReservation,
  seatQueueEntry,
  startReservation,
  tableWrites,
} from "@/queries/tables";
import { Alert } from "@/utils/Alert";
import { linkedOrderState, SEAT_FAILURE, seatParty } from "./seating";
import type { TablesScreenContext } from "./TablesScreen";
import { formatDurationShort, formatElapsed, formatTimeOfDay, toMs } from "./tablesRules";
import { ActionButton, failedWith, T } from "./tablesUi";

const MINUTE_MS = 60_000;

export function QueueRow(props: {
  ctx: TablesScreenContext;
  entry: QueueEntry;
  position: number;
  assignment: SlotAssignment | null;
  now: number;
  freeTables: Table[];
}) {
  const { ctx, entry, position, assignment, now, freeTables } = props;
  const createdMs = toMs(entry.createdAt);
  const row = useBinding(entry.id, `Action pour ${entry.name} refusée`);
  const seated = { refusal: (table: Table) => `Placement de ${entry.name} sur ${table.name} refusé` };

  const remove = useAction(
    async () => {
      await resolveQueueEntry(entry.id, "CANCELLED");
      ctx.reload();
    },
    row.refusing(`Retrait de ${entry.name} de la file d'attente refusé`),
    {
      key: tableWrites.remove(entry.id),
      failed: failedWith("Impossible de mettre à jour la file d'attente"),
    },
  );

  const linkKey = tableWrites.link(entry.id);
  const linkIntent = useIntent(linkKey, {
    recorded: () => {
      Alert.alert("Commande liée", `La commande de ${entry.name} est enregistrée.`);
      ctx.reload();
    },
  });
  const link = useAction(
    async (orderId?: string) => {
      const body = { orderId, deviceId: ctx.deviceId, shiftId: ctx.shiftId };
      await linkIntent.send(body, (key) => linkQueueOrder(entry.id, body, key));
      ctx.reload();
    },
    row,
    {
      key: linkKey,
      refusal: (orderId) =>
        orderId
          ? `Liaison de la commande de ${entry.name} refusée`
          : `Ouverture d'une commande pour ${entry.name} refusée`,
      failed: (error, orderId) =>
        Alert.alert(
          "Erreur",
          errorText(error, orderId ? "Impossible de lier la commande" : "Impossible d'ouvrir la commande"),
        ),
    },
  );

  // One seating of this customer, kept across its presses: after a lost answer the next press reads
  // back whether they were seated, and a party seated meanwhile is refused, never started twice.
  const seatKey = tableWrites.seat(entry.id);
  const seatedOn = useRef("");
  const seatIntent = useIntent(seatKey, {
    recorded: () => {
      Alert.alert(
        "Client placé",
        `${entry.name} est placé(e)${seatedOn.current ? ` sur ${seatedOn.current}` : ""}.`,
      );
      ctx.reload();
    },
  });
  const seatWith = (table: Table, orderId: string | undefined) =>
    seatParty(
      ctx,
      table,
      { customerName: entry.name, orderId, expectedDurationMinutes: entry.expectedDurationMinutes },
      (tableId, body) => {
        seatedOn.current = table.name;
        return seatIntent.send({ tableId, ...body }, (key) => seatQueueEntry(entry.id, tableId, body, key));
      },
    );
  const seatWithNewOrder = useAction((table: Table) => seatWith(table, undefined), row, {
    ...seated,
    key: [...seatKey, "new-order"],
    failed: failedWith(SEAT_FAILURE),
  });

  // The linked order may have been paid or cancelled while the customer waited: it is judged as the
  // start judges it, and a closed one lets the table start with a new order instead.
  const seat = useAction(
    async (table: Table) => {
      const { orderId } = entry;
      if (orderId) {
        const state = await linkedOrderState(orderId);
        if (state === null) return;
        if (state === "closed") {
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
    },
    row,
    { ...seated, key: seatKey, failed: failedWith(SEAT_FAILURE) },
  );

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
        <Text style={[styles.planLine, { color: waiting ? T.amber : T.green }]}>{planText}</Text>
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

export function ReservationRow(props: {
  ctx: TablesScreenContext;
  reservation: Reservation;
  assignment: SlotAssignment | null | undefined;
  freeTables: Table[];
}) {
  const { ctx, reservation: r, assignment, freeTables } = props;
  const row = useBinding(r.id, `Action sur la réservation de ${r.name} refusée`);

  const resolve = useAction(
    async (status: "NO_SHOW" | "CANCELLED") => {
      await resolveReservation(r.id, status);
      ctx.reload();
    },
    row,
    {
      key: tableWrites.resolveBooking(r.id),
      refusal: (status) =>
        status === "NO_SHOW"
          ? `Absence de la réservation de ${r.name} refusée`
          : `Annulation de la réservation de ${r.name} refusée`,
      failed: failedWith("Impossible de mettre à jour la réservation"),
    },
  );

  const startKey = tableWrites.startBooking(r.id);
  const startedOn = useRef("");
  const startIntent = useIntent(startKey, {
    recorded: () => {
      Alert.alert(
        "Réservation démarrée",
        `La réservation de ${r.name} est démarrée${startedOn.current ? ` sur ${startedOn.current}` : ""}.`,
      );
      ctx.reload();
    },
  });
  const start = useAction(
    (table: Table) =>
      seatParty(
        ctx,
        table,
        { customerName: r.name, expectedDurationMinutes: r.expectedDurationMinutes },
        (tableId, body) => {
          startedOn.current = table.name;
          return startIntent.send({ tableId, ...body }, (key) => startReservation(r.id, tableId, body, key));
        },
      ),
    row,
    {
      key: startKey,
      refusal: (table) => `Placement de la réservation de ${r.name} sur ${table.name} refusé`,
      failed: failedWith(SEAT_FAILURE),
    },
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
});
