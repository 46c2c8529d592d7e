import { useEffect, useRef, useState } from "react";
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, TextInput, View } from "react-native";
import { Dialog } from "@/components/Dialog";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { usePym } from "@/context/PymContext";
import { useAction } from "@/hooks/useAction";
import { useBinding } from "@/hooks/useBinding";
import { useIntent } from "@/hooks/useIntent";
import { useLoad } from "@/hooks/useLoad";
import { ORDER_STATUS_LABELS, ORDER_TYPE_LABELS } from "@/i18n/labels";
import { formatMoney } from "@/models/cart";
import {
  clampPoints,
  type FindOrCreateResult,
  giftDue,
  loyaltyDisplayName,
  maxPoints,
  rewardThresholdOf,
  stampLine,
} from "@/models/loyalty";
import {
  allowedTransitions,
  loyaltyBlockApplies,
  paymentRows,
  paymentToggleLabel,
  sessionRunning,
  usableLoyaltyPhone,
} from "@/models/orderDetail";
import { STATUS_COLOURS, timeOfDay } from "@/models/orderList";
import type { Order, OrderItem } from "@/models/sale";
import type { Table } from "@/models/tables";
import { requestPrint } from "@/screens/pos/requestPrint";
import { Sheet } from "@/screens/pos/Sheet";
import { addPurchase, findOrCreateCard, validateReward } from "@/services/api/loyaltyService";
import { getOrder, setOrderItemReady, updateOrderNotes } from "@/services/api/orderService";
import { listTables, startTableSession } from "@/services/api/poolTableService";
import { refusalText } from "@/services/api/refusal";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { loadString, loyaltyDoneKey, saveString } from "@/utils/storage";
import { useOrderChange } from "./useOrderChange";

const BRAND = colors.palette.primary500;

export type OrderLoyaltyState = "idle" | "searching" | "found" | "created" | "done" | "skipped";

export interface OrderDetailSheetProps {
  order: Order;
  onClose: () => void;
  onUpdated: (order: Order) => void;
}

export function OrderDetailSheet({ order, onClose, onUpdated }: OrderDetailSheetProps) {
  const { currentUser, hasFeature } = useAuth();
  const { activeStore } = usePos();
  const { config } = usePym();
  const running = sessionRunning(order);
  const cancelled = order.status === "CANCELLED";

  // Every action belongs to the order it was sent for and to this sheet: its answer still refreshes
  // the order's row, but closes, alerts or opens nothing once the sheet is closed or shows another order.
  const sheet = useBinding(order.id, null);

  const { change, pay, moveTo } = useOrderChange(order, sheet, onUpdated, onClose);

  // Note
  const [note, setNote] = useState(order.notes ?? "");
  // biome-ignore lint/correctness/useExhaustiveDependencies: another order resets the field too
  useEffect(() => setNote(order.notes ?? ""), [order.id, order.notes]);
  const saveNote = useAction(async () => {
    const live = sheet.bind();
    try {
      onUpdated(await updateOrderNotes(order.id, note));
    } catch {
      if (live()) Alert.alert("Erreur", "Impossible d'enregistrer la note");
    }
  }, sheet);

  // Loyalty: the lookup belongs to the order shown; an answer for another order is dropped.
  const applies = loyaltyBlockApplies(order, config?.loyaltyAutoEnabled);
  const phone = usableLoyaltyPhone(order.customerPhone);
  const [marks, setMarks] = useState<Record<string, "done" | "skipped">>({});
  const stored = applies && loadString(loyaltyDoneKey(order.id)) === "done";
  const lookup = useLoad<FindOrCreateResult | null>(
    () => {
      const name = (order.customerName ?? "").trim();
      return findOrCreateCard({ phoneNumber: phone ?? "", ...(name ? { fullName: name } : {}) });
    },
    [order.id, applies],
    { initial: null, enabled: applies && !stored && phone !== null },
  );
  let loyalty: OrderLoyaltyState = "idle";
  if (applies) {
    if (marks[order.id]) loyalty = marks[order.id];
    else if (stored) loyalty = "done";
    else if (phone === null) loyalty = "skipped";
    else if (lookup.loading) loyalty = "searching";
    else if (lookup.error || !lookup.data) loyalty = "skipped";
    else loyalty = lookup.data.created ? "created" : "found";
  }
  const card = loyalty === "found" || loyalty === "created" ? (lookup.data?.card ?? null) : null;
  const threshold = card ? rewardThresholdOf(card, config?.rewardThreshold) : null;
  const [points, setPoints] = useState(1);
  const shownPoints = clampPoints(points, threshold);
  const markDone = (orderId: string) => {
    saveString(loyaltyDoneKey(orderId), "done");
    setMarks((m) => ({ ...m, [orderId]: "done" }));
  };
  // The points and the gift of the order shown each keep their key across their retries.
  const pointsIntent = useIntent("purchase", order.id);
  const giftIntent = useIntent("gift", order.id);
  const confirmPoints = useAction(async () => {
    if (!card) return;
    const orderId = order.id;
    const live = sheet.bind();
    const body = { amount: order.total, points: shownPoints, note: order.reference, skipWhatsapp: false };
    try {
      await pointsIntent.send([card.id, body], (key) => addPurchase(card.id, body, key));
      markDone(orderId);
    } catch (error) {
      if (live()) Alert.alert("Erreur fidélité", refusalText(error, "Impossible d'ajouter les points"));
    }
  }, sheet);
  const validateGift = useAction(async () => {
    if (!card) return;
    const orderId = order.id;
    const live = sheet.bind();
    try {
      await giftIntent.send(card.id, (key) => validateReward(card.id, key));
      markDone(orderId);
    } catch (error) {
      if (live()) Alert.alert("Fidélité", refusalText(error, "Impossible de valider le cadeau"));
    }
  }, sheet);
  const skipLoyalty = () => setMarks((m) => ({ ...m, [order.id]: "skipped" }));

  // Ready ticks: sent one after the other, each answer replacing the order as it arrives.
  const tickChain = useRef<Promise<unknown>>(Promise.resolve());
  const sendTick = (item: OrderItem, ready: boolean): Promise<void> => {
    const orderId = order.id;
    const itemId = item.id ?? "";
    const live = sheet.bind();
    const next = tickChain.current.then(() =>
      setOrderItemReady(orderId, itemId, ready).then(onUpdated, (error: unknown) => {
        if (live()) Alert.alert("Erreur", refusalText(error, "Impossible de mettre à jour ce plat"));
      }),
    );
    tickChain.current = next;
    return next;
  };
  const loyaltyHolds = applies && loyalty !== "done" && loyalty !== "skipped";

  // Billiard
  const [pickerOpen, setPickerOpen] = useState(false);
  const storeId = activeStore?.id;
  const tables = useLoad<Table[]>(
    () => listTables(storeId ?? "").then((all) => all.filter((t) => (t.sessions?.length ?? 0) === 0)),
    [pickerOpen, storeId],
    { initial: [], enabled: pickerOpen && !!storeId, fallbackError: "" },
  );
  const startOn = useAction(async (table: Table) => {
    const live = sheet.bind();
    const orderId = order.id;
    try {
      await startTableSession(table.id, { orderId });
    } catch (error) {
      if (live()) Alert.alert("Erreur", refusalText(error, "Impossible de démarrer la session"));
      return;
    }
    // Read the order again so the payment is blocked while the table runs.
    getOrder(orderId).then(onUpdated, () => {});
    if (!live()) return;
    setPickerOpen(false);
    Alert.alert(
      "Billard démarré",
      "La session est liée à cette commande — arrêtez-la depuis l'onglet Tables.",
    );
  }, sheet);
  const showBilliard =
    hasFeature("billiard") && order.type === "ON_SITE" && order.paymentStatus === "UNPAID" && !running;

  const targets = allowedTransitions(order, currentUser?.role);
  const colour = STATUS_COLOURS[order.status];
  const session = order.tableSessions?.[0];

  return (
    <Sheet title={order.reference} onClose={onClose} testID="order-detail">
      <ScrollView contentContainerStyle={styles.content}>
        <View style={[styles.pill, { borderColor: colour, backgroundColor: `${colour}15` }]}>
          <Text style={[styles.pillText, { color: colour }]}>{ORDER_STATUS_LABELS[order.status]}</Text>
        </View>

        {running ? (
          <View style={styles.sessionBox}>
            <Text style={styles.sessionText}>
              {`🎱 Session billard en cours${session?.table?.name ? ` — ${session.table.name}` : ""}${
                session?.startedAt ? `, depuis ${timeOfDay(new Date(session.startedAt))}` : ""
              }`}
            </Text>
            <Text style={styles.muted}>Encaissement bloqué tant que la session n'est pas arrêtée.</Text>
          </View>
        ) : null}

        <Pressable
          onPress={pay}
          disabled={running || change.busy}
          accessibilityRole="button"
          accessibilityState={{ disabled: running || change.busy, busy: change.busy }}
          style={[
            styles.payToggle,
            order.paymentStatus === "PAID" ? styles.payPaid : styles.payUnpaid,
            (running || change.busy) && styles.faded,
          ]}
          testID="order-pay-toggle"
        >
          <Text style={styles.payText}>{paymentToggleLabel(order)}</Text>
        </Pressable>

        <Section title="Client">
          <Text style={styles.value}>{order.customerName}</Text>
          <Text style={styles.muted}>{order.customerPhone}</Text>
        </Section>

        <Section title="Commande">
          <Text style={styles.value}>{ORDER_TYPE_LABELS[order.type]}</Text>
          {order.deliveryAddress ? <Text style={styles.muted}>{order.deliveryAddress}</Text> : null}
        </Section>

        <Section title="Note">
          <TextInput
            value={note}
            onChangeText={setNote}
            multiline
            placeholder="Ex : nom du client, table, précisions…"
            style={styles.note}
            testID="order-note"
          />
          {note !== (order.notes ?? "") ? (
            <Pressable
              accessibilityRole="button"
              onPress={() => void saveNote.run()}
              disabled={saveNote.busy}
              style={[styles.smallButton, saveNote.busy && styles.faded]}
              testID="order-note-save"
            >
              {saveNote.busy ? (
                <ActivityIndicator color={colors.palette.white} />
              ) : (
                <Text style={styles.smallButtonText}>Enregistrer la note</Text>
              )}
            </Pressable>
          ) : null}
        </Section>

        <Section title="Articles">
          {order.items.map((item, index) => (
            <TickRow
              key={item.id ?? `line-${index}`}
              item={item}
              disabled={cancelled}
              onTick={(ready) => {
                if (ready && loyaltyHolds) {
                  Alert.alert(
                    "Fidélité requise",
                    "Veuillez traiter la carte fidélité ou ignorer avant de continuer.",
                    [{ text: "OK" }],
                  );
                  return Promise.resolve();
                }
                return sendTick(item, ready);
              }}
            />
          ))}
          {(order.packagingTotal ?? 0) > 0 ? (
            <Line label="Emballage" value={formatMoney(order.packagingTotal ?? 0)} />
          ) : null}
          {(order.deliveryFee ?? 0) > 0 ? (
            <Line label="Frais de livraison" value={formatMoney(order.deliveryFee ?? 0)} />
          ) : null}
          <Line label="Total" value={formatMoney(order.total)} bold />
        </Section>

        {order.paymentStatus === "PAID" ? (
          <Section title="Paiement">
            {paymentRows(order).map((row) => (
              <Text key={row.key} style={styles.value}>
                {row.amount !== undefined ? `${row.label} · ${formatMoney(row.amount)}` : row.label}
              </Text>
            ))}
          </Section>
        ) : null}

        {applies ? (
          <Section title="Carte fidélité">
            {loyalty === "searching" ? <ActivityIndicator color={BRAND} /> : null}
            {card ? (
              <View testID="order-loyalty-card">
                <Text style={styles.value}>
                  {loyalty === "created" ? "✨ Nouvelle carte créée" : "✓ Carte trouvée"}
                </Text>
                <Text style={styles.muted}>
                  {stampLine(loyaltyDisplayName(order.customerName, card), card, threshold)}
                </Text>
                <Text style={styles.code}>{card.cardCode}</Text>
                {giftDue(card, threshold) ? (
                  <View>
                    <View style={styles.giftBox}>
                      <Text style={styles.giftTitle}>🎁 Cadeau disponible</Text>
                      <Text style={styles.muted}>Ce client a atteint le seuil de récompense.</Text>
                    </View>
                    <View style={styles.buttons}>
                      <ActionButton
                        label="Valider le cadeau"
                        colour={colors.palette.amber600}
                        busy={validateGift.busy}
                        onPress={() => void validateGift.run()}
                      />
                      <ActionButton label="Ignorer" colour={colors.palette.gray500} onPress={skipLoyalty} />
                    </View>
                  </View>
                ) : (
                  <View>
                    <Text style={styles.value}>Points à ajouter</Text>
                    <View style={styles.stepper}>
                      <Pressable
                        accessibilityRole="button"
                        accessibilityLabel="Un point de moins"
                        onPress={() => setPoints(clampPoints(shownPoints - 1, threshold))}
                        style={styles.step}
                      >
                        <Text style={styles.stepText}>−</Text>
                      </Pressable>
                      <Text style={styles.stepValue} testID="order-loyalty-points">
                        {shownPoints}
                      </Text>
                      <Pressable
                        accessibilityRole="button"
                        accessibilityLabel="Un point de plus"
                        onPress={() => setPoints(Math.min(shownPoints + 1, maxPoints(threshold)))}
                        style={styles.step}
                      >
                        <Text style={styles.stepText}>+</Text>
                      </Pressable>
                    </View>
                    <View style={styles.buttons}>
                      <ActionButton
                        label="Confirmer"
                        colour={BRAND}
                        busy={confirmPoints.busy}
                        onPress={() => void confirmPoints.run()}
                      />
                      <ActionButton label="Ignorer" colour={colors.palette.gray500} onPress={skipLoyalty} />
                    </View>
                  </View>
                )}
              </View>
            ) : null}
            {loyalty === "done" ? <Text style={styles.value}>✓ Points ajoutés</Text> : null}
            {loyalty === "skipped" ? <Text style={styles.muted}>Ignoré</Text> : null}
          </Section>
        ) : null}

        {targets.length > 0 ? (
          <Section title="Changer le statut">
            <Text style={styles.muted}>
              &quot;Livrée&quot; se coche automatiquement quand tous les plats ci-dessus sont prêts.
            </Text>
            <View style={styles.buttons}>
              {targets.map((target) => (
                <ActionButton
                  key={target}
                  label={ORDER_STATUS_LABELS[target]}
                  colour={target === "CANCELLED" ? colors.palette.red500 : STATUS_COLOURS[target]}
                  busy={false}
                  disabled={change.busy}
                  onPress={() => moveTo(target)}
                  testID={`order-status-${target}`}
                />
              ))}
            </View>
          </Section>
        ) : null}

        {showBilliard ? (
          <Section title="Billard">
            <ActionButton
              label="🎱 Démarrer le billard pour cette commande"
              colour={colors.palette.violet500}
              onPress={() => {
                if (activeStore) setPickerOpen(true);
              }}
            />
          </Section>
        ) : null}

        <Section title="Impression">
          <View style={styles.buttons}>
            <ActionButton
              label="🖨 Ticket caisse"
              colour={colors.palette.gray700}
              onPress={() => requestPrint(order, { printReceipt: true, enabled: true })}
            />
            <ActionButton
              label="🍳 Ticket cuisine"
              colour={colors.palette.gray700}
              onPress={() => requestPrint(order, { printKitchen: true, printReceipt: false, enabled: true })}
            />
          </View>
        </Section>

        {change.busy ? <ActivityIndicator color={BRAND} testID="order-busy" /> : null}
      </ScrollView>

      {pickerOpen ? (
        <Dialog visible transparent animationType="none" onRequestClose={() => setPickerOpen(false)}>
          <View style={styles.backdrop}>
            <View style={styles.picker}>
              <Text accessibilityRole="header" style={styles.pickerTitle}>
                Choisir une table
              </Text>
              {tables.loading ? (
                <ActivityIndicator color={BRAND} />
              ) : tables.data.length === 0 ? (
                <Text style={styles.muted}>Aucune table libre disponible.</Text>
              ) : (
                tables.data.map((table) => (
                  <Pressable
                    key={table.id}
                    accessibilityRole="button"
                    onPress={() => void startOn.run(table)}
                    disabled={startOn.busy}
                    style={[styles.pickerRow, startOn.busy && styles.faded]}
                  >
                    <Text style={styles.value}>{table.name}</Text>
                  </Pressable>
                ))
              )}
              <Pressable
                accessibilityRole="button"
                onPress={() => setPickerOpen(false)}
                style={styles.pickerCancel}
              >
                <Text style={styles.muted}>Annuler</Text>
              </Pressable>
            </View>
          </View>
        </Dialog>
      ) : null}
    </Sheet>
  );
}

function TickRow({
  item,
  disabled,
  onTick,
}: {
  item: OrderItem;
  disabled: boolean;
  onTick: (ready: boolean) => Promise<void>;
}) {
  const row = useBinding(item.id, null);
  const tick = useAction((ready: boolean) => onTick(ready), row);
  const ready = item.isReady === true;
  const off = disabled || tick.busy || !item.id;
  return (
    <Pressable
      onPress={() => void tick.run(!ready)}
      disabled={off}
      accessibilityRole="checkbox"
      accessibilityState={{ checked: ready, disabled: off, busy: tick.busy }}
      style={styles.itemRow}
      testID={`order-item-${item.id ?? item.name}`}
    >
      <View style={[styles.tick, ready && styles.tickOn]}>
        {tick.busy ? (
          <ActivityIndicator size="small" color={BRAND} />
        ) : ready ? (
          <Text style={styles.tickMark}>✓</Text>
        ) : null}
      </View>
      <Text style={styles.qty}>{`${item.quantity}×`}</Text>
      <View style={styles.itemText}>
        <Text style={[styles.value, ready && styles.readyText]}>{item.name}</Text>
        {item.options?.length ? (
          <Text style={styles.muted}>{item.options.map((o) => o.name).join(", ")}</Text>
        ) : null}
      </View>
      <Text style={styles.value}>{formatMoney(item.subtotal)}</Text>
    </Pressable>
  );
}

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <View style={styles.section}>
      <Text style={styles.sectionTitle}>{title}</Text>
      {children}
    </View>
  );
}

function Line({ label, value, bold }: { label: string; value: string; bold?: boolean }) {
  return (
    <View style={styles.line}>
      <Text style={[styles.value, bold && styles.bold]}>{label}</Text>
      <Text style={[styles.value, bold && styles.bold]}>{value}</Text>
    </View>
  );
}

function ActionButton(props: {
  label: string;
  colour: string;
  onPress: () => void;
  busy?: boolean;
  disabled?: boolean;
  testID?: string;
}) {
  const off = !!props.busy || !!props.disabled;
  return (
    <Pressable
      onPress={props.onPress}
      disabled={off}
      accessibilityRole="button"
      accessibilityState={{ disabled: off, busy: !!props.busy }}
      style={[styles.actionButton, { backgroundColor: props.colour }, off && styles.faded]}
      testID={props.testID}
    >
      {props.busy ? (
        <ActivityIndicator color={colors.palette.white} />
      ) : (
        <Text style={styles.actionText}>{props.label}</Text>
      )}
    </Pressable>
  );
}

const styles = StyleSheet.create({
  content: { paddingHorizontal: 20, paddingTop: 16, paddingBottom: 24 },
  pill: {
    alignSelf: "flex-start",
    borderWidth: 1,
    borderRadius: 12,
    paddingHorizontal: 10,
    paddingVertical: 3,
  },
  pillText: { fontWeight: "700" },
  sessionBox: { marginTop: 10, padding: 10, borderRadius: 10, backgroundColor: colors.palette.violet100 },
  sessionText: { fontWeight: "700", color: colors.palette.violet800 },
  payToggle: { marginTop: 12, padding: 12, borderRadius: 10, alignItems: "center" },
  payPaid: { backgroundColor: colors.palette.emerald100 },
  payUnpaid: { backgroundColor: colors.palette.amber100 },
  payText: { fontWeight: "700", color: colors.palette.gray900 },
  faded: { opacity: 0.5 },
  section: { marginTop: 16 },
  sectionTitle: {
    fontWeight: "700",
    color: colors.palette.gray500,
    marginBottom: 6,
    textTransform: "uppercase",
    fontSize: 12,
  },
  value: { color: colors.palette.gray900 },
  bold: { fontWeight: "700" },
  muted: { color: colors.palette.gray500, marginTop: 2 },
  code: { color: colors.palette.gray400, fontSize: 12, marginTop: 2 },
  note: {
    borderWidth: 1,
    borderColor: colors.palette.gray200,
    borderRadius: 8,
    minHeight: 60,
    padding: 8,
    color: colors.palette.gray900,
  },
  smallButton: { marginTop: 8, backgroundColor: BRAND, borderRadius: 8, padding: 10, alignItems: "center" },
  smallButtonText: { color: colors.palette.white, fontWeight: "700" },
  itemRow: { flexDirection: "row", alignItems: "center", paddingVertical: 6, gap: 8 },
  tick: {
    width: 24,
    height: 24,
    borderRadius: 6,
    borderWidth: 2,
    borderColor: colors.palette.gray300,
    alignItems: "center",
    justifyContent: "center",
  },
  tickOn: { backgroundColor: colors.palette.emerald500, borderColor: colors.palette.emerald500 },
  tickMark: { color: colors.palette.white, fontWeight: "700" },
  qty: { fontWeight: "700", color: colors.palette.gray900, width: 28 },
  itemText: { flex: 1 },
  readyText: { color: colors.palette.gray400 },
  line: { flexDirection: "row", justifyContent: "space-between", paddingVertical: 3 },
  giftBox: { marginTop: 8, padding: 10, borderRadius: 10, backgroundColor: colors.palette.yellow100 },
  giftTitle: { fontWeight: "700", color: colors.palette.yellow800 },
  buttons: { flexDirection: "row", flexWrap: "wrap", gap: 8, marginTop: 8 },
  stepper: { flexDirection: "row", alignItems: "center", gap: 12, marginTop: 6 },
  step: {
    width: 36,
    height: 36,
    borderRadius: 18,
    backgroundColor: colors.palette.gray100,
    alignItems: "center",
    justifyContent: "center",
  },
  stepText: { fontSize: 18, fontWeight: "700" },
  stepValue: { fontSize: 18, fontWeight: "700", minWidth: 28, textAlign: "center" },
  actionButton: { borderRadius: 8, paddingHorizontal: 14, paddingVertical: 10, alignItems: "center" },
  actionText: { color: colors.palette.white, fontWeight: "700" },
  backdrop: { flex: 1, backgroundColor: "rgba(0,0,0,0.45)", alignItems: "center", justifyContent: "center" },
  picker: {
    backgroundColor: colors.palette.white,
    borderRadius: 12,
    padding: 16,
    width: 360,
    maxWidth: "90%",
  },
  pickerTitle: { fontWeight: "700", fontSize: 16, marginBottom: 10 },
  pickerRow: { paddingVertical: 10, borderBottomWidth: 1, borderBottomColor: colors.palette.gray200 },
  pickerCancel: { marginTop: 12, alignSelf: "flex-end" },
});
