/** A table's card on the tables screen, with its actions, and the picker of an open order. */
import { ActivityIndicator, Pressable, StyleSheet, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { useBinding } from "@/hooks/useBinding";
import { formatMoney } from "@/models/cart";
import type { SessionStopResult, Table } from "@/models/tables";
import { useAction, useIntent, useServerLoad } from "@/queries/core";
import { recordedBody } from "@/queries/sentWords";
import {
  cancelTableSession,
  type OpenOrderSummary,
  openOrdersQuery,
  startTableSession,
  stopTableSession,
  tableWrites,
} from "@/queries/tables";
import { Alert } from "@/utils/Alert";
import { endAnnouncementText, speak, startAnnouncementText } from "@/utils/announcements";
import { getSyncedNow } from "@/utils/serverClock";
import type { OrderPickerState, TablesScreenContext } from "./TablesScreen";
import { estimateFreeAt, formatDurationShort, formatElapsed, formatTimeOfDay, toMs } from "./tablesRules";
import { ActionButton, CenteredSheet, failedWith, LinkButton, T } from "./tablesUi";

export type StartRun = (minutes: number, orderId?: string) => Promise<unknown>;

export function TableCard(props: {
  table: Table;
  now: number;
  width: "31%" | "47%";
  isAdmin: boolean;
  canCollect: boolean;
  ctx: TablesScreenContext;
  onOpenStart: (start: StartRun) => void;
  onCollect: (orderId: string) => void;
}) {
  const { table, now, ctx, isAdmin, canCollect } = props;
  const session = table.sessions?.[0];

  const card = useBinding(table.id, `Action sur ${table.name} refusée`);
  // One start of this table, kept across its presses until its outcome is known: after a lost
  // answer the next press reads back whether it started.
  const startKey = tableWrites.start(table.id);
  const startIntent = useIntent(startKey, {
    recorded: () => {
      Alert.alert("Billard démarré", `${table.name} a bien démarré.`);
      ctx.reload();
    },
  });
  const start = useAction(
    async (minutes: number, orderId?: string) => {
      const shiftId = ctx.shiftId;
      const body = { orderId, shiftId, deviceId: ctx.deviceId, expectedDurationMinutes: minutes };
      try {
        const started = await startIntent.send(body, (key) => startTableSession(table.id, body, key));
        if (started === undefined) return;
      } catch (error) {
        if (!ctx.shiftGone(error, shiftId)) throw error;
        return;
      }
      ctx.reload();
      void speak(startAnnouncementText(table.name));
    },
    card.refusing(`Démarrage de ${table.name} refusé`),
    { key: startKey, failed: failedWith("Impossible de démarrer la session"), lost: ctx.reload },
  );

  /** The bill of a stopped session: told even once the card has gone, naming its table. */
  const billed = (result: SessionStopResult | null, played: string) => {
    ctx.reload();
    void speak(endAnnouncementText(table.name));
    const price = typeof result?.billedPrice === "number" ? result.billedPrice : 0;
    const orderId = result?.orderId;
    Alert.alert("Billard facturé", `${played}${formatMoney(price)} ajoutés à la commande.`, [
      { text: "Plus tard", style: "cancel" },
      ...(canCollect && orderId
        ? [{ text: "Encaisser maintenant", onPress: () => props.onCollect(orderId) }]
        : []),
    ]);
  };
  // One stop of the session shown, kept until its outcome is known: pressed again after a lost
  // answer, the bill recorded is read back and told, and nothing is billed twice.
  const stopKey = tableWrites.stop(session?.id ?? "");
  const stopIntent = useIntent(stopKey, {
    recorded: (answer) => billed(recordedBody<SessionStopResult>(answer), `${table.name} : `),
  });
  const stop = useAction(
    async (sessionId: string, startedAt: string) => {
      const result = await stopIntent.send(sessionId, (key) => stopTableSession(sessionId, key));
      if (result === undefined) return;
      billed(result, `${formatElapsed(toMs(startedAt), getSyncedNow())} — `);
    },
    card.refusing(`Arrêt de ${table.name} refusé`),
    { key: stopKey, failed: failedWith("Impossible d'arrêter la session"), lost: ctx.reload },
  );

  const cancel = useAction(
    async (sessionId: string) => {
      await cancelTableSession(sessionId);
      ctx.reload();
    },
    card.refusing(`Annulation de la session de ${table.name} refusée`),
    {
      key: tableWrites.cancel(table.id),
      failed: failedWith("Impossible d'annuler la session"),
      lost: ctx.reload,
    },
  );

  if (!session) {
    return (
      <View
        style={[styles.card, styles.freeCard, { width: props.width }]}
        testID={`table-card-${table.name}`}
      >
        <Text style={styles.cardName}>{table.name}</Text>
        <Text style={styles.freeText}>Libre</Text>
        <ActionButton
          label="Démarrer"
          color={T.green}
          busy={start.busy}
          onPress={() => props.onOpenStart(start.run)}
        />
      </View>
    );
  }

  const startedMs = toMs(session.startedAt);
  const estimate = estimateFreeAt(session.startedAt, session.expectedDurationMinutes, now);
  const customer = typeof session.order?.customerName === "string" ? session.order.customerName : "";
  return (
    <View style={[styles.card, styles.busyCard, { width: props.width }]} testID={`table-card-${table.name}`}>
      <Text style={styles.cardName}>{table.name}</Text>
      <Text style={styles.busyText}>● Occupée · {formatElapsed(startedMs, now)}</Text>
      <Text style={styles.cardLine}>Démarré à {formatTimeOfDay(startedMs)}</Text>
      {customer ? <Text style={styles.cardLine}>👤 {customer}</Text> : null}
      <Text style={styles.cardLine}>
        {estimate.minutesLeft > 0
          ? `Libre dans ~${formatDurationShort(estimate.minutesLeft * 60_000)} (vers ${formatTimeOfDay(estimate.endMs)})`
          : "Devrait déjà être libre"}
      </Text>
      <View style={styles.cardActions}>
        {session.orderId && ctx.canAddArticles ? (
          <ActionButton
            label="+ Ajouter des articles"
            color={T.blue}
            small
            onPress={() => ctx.addArticles(session.orderId as string)}
          />
        ) : null}
        <ActionButton
          label="Arrêter & facturer"
          small
          busy={stop.busy}
          onPress={() =>
            Alert.alert(
              "Arrêter le billard",
              `Arrêter la session de "${table.name}" et facturer le temps joué ?`,
              [
                { text: "Annuler", style: "cancel" },
                { text: "Arrêter & facturer", onPress: () => void stop.run(session.id, session.startedAt) },
              ],
            )
          }
        />
        {isAdmin ? (
          <ActionButton
            label="Annuler"
            small
            outlined
            color={T.body}
            busy={cancel.busy}
            onPress={() =>
              Alert.alert("Annuler la session", `Libérer "${table.name}" sans facturer ?`, [
                { text: "Non", style: "cancel" },
                { text: "Oui, annuler", style: "destructive", onPress: () => void cancel.run(session.id) },
              ])
            }
          />
        ) : null}
      </View>
    </View>
  );
}

export function OrderPicker(props: { storeId: string; state: OrderPickerState; onClose: () => void }) {
  const { storeId, state, onClose } = props;
  const orders = useServerLoad(openOrdersQuery(storeId), {
    initial: [] as OpenOrderSummary[],
    fallbackError: "Impossible de charger les commandes ouvertes",
  });
  // The pick runs an action of its own (a link, a start), which tells its refusal: the picker only
  // closes, once the pick is done when it waits for it, and only while it is still the one open.
  const pick = useAction(
    async (order: OpenOrderSummary) => {
      if (!state.waitForPick) onClose();
      await state.onPick(order);
      return state.waitForPick;
    },
    useBinding(state, null),
    {
      key: ["tables", storeId, "pick"],
      done: (waited) => {
        if (waited) onClose();
      },
    },
  );
  const list = orders.data;
  return (
    <CenteredSheet title="Choisir une commande" onClose={onClose} testID="order-picker">
      <ListState
        load={orders}
        empty={list.length === 0}
        emptyText={<Text style={styles.empty}>Aucune commande ouverte pour ce magasin.</Text>}
        spinnerColor={T.accent}
        testID="open-orders"
      />
      {list.length > 0
        ? list.map((order) => (
            <Pressable
              key={order.id}
              accessibilityRole="button"
              accessibilityState={{ disabled: pick.busy, busy: pick.busy }}
              disabled={pick.busy}
              style={[styles.pickRow, pick.busy && styles.dimmed]}
              onPress={() => void pick.run(order)}
            >
              <Text style={styles.pickText}>
                {[order.reference, order.customerName, formatMoney(order.total)].join(" — ")}
              </Text>
            </Pressable>
          ))
        : null}
      {pick.busy ? (
        <ActivityIndicator accessibilityLabel="En cours" color={T.accent} style={styles.spinner} />
      ) : null}
      <LinkButton label="Annuler" onPress={onClose} />
    </CenteredSheet>
  );
}

const styles = StyleSheet.create({
  spinner: { marginVertical: 16 },
  empty: { color: T.muted, fontSize: 14, marginVertical: 12, textAlign: "center" },
  card: { borderWidth: 2, borderRadius: 12, padding: 14, gap: 4 },
  freeCard: { backgroundColor: T.freeCard, borderColor: T.freeBorder },
  busyCard: { backgroundColor: T.busyCard, borderColor: T.busyBorder },
  cardName: { fontSize: 17, fontWeight: "700", color: T.text },
  freeText: { color: T.green, fontWeight: "700", marginBottom: 8 },
  busyText: { color: T.busyBorder, fontWeight: "700" },
  cardLine: { color: T.body, fontSize: 13 },
  cardActions: { flexDirection: "row", flexWrap: "wrap", gap: 6, marginTop: 8 },
  pickRow: { paddingVertical: 12, borderBottomWidth: 1, borderBottomColor: T.line },
  pickText: { fontSize: 15, color: T.text },
  dimmed: { opacity: 0.6 },
});
