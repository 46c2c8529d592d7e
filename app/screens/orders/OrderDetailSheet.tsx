import { useEffect, useRef } from "react";
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { FieldInput } from "@/components/FieldInput";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { usePym } from "@/context/PymContext";
import { useBinding } from "@/hooks/useBinding";
import { ORDER_STATUS_LABELS, ORDER_TYPE_LABELS } from "@/i18n/labels";
import { formatMoney } from "@/models/cart";
import { allowedTransitions, paymentRows, paymentToggleLabel, sessionRunning } from "@/models/orderDetail";
import { STATUS_COLOURS, timeOfDay } from "@/models/orderList";
import type { Order, OrderItem } from "@/models/sale";
import { refusalText, useAction } from "@/queries/core";
import { orderWrites } from "@/queries/orders";
import { requestPrint } from "@/screens/pos/requestPrint";
import { Sheet } from "@/screens/pos/Sheet";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { useDraft, useDraftValue } from "@/utils/formDraft";
import { TickRow } from "./OrderItemRow";
import { LoyaltySection, useOrderLoyalty } from "./OrderLoyalty";
import { ActionButton, BRAND, Line, Section, sheetStyles } from "./sheetParts";
import { TableStartPicker, useTableStart } from "./TableStartPicker";
import { useOrderChange } from "./useOrderChange";

export type { OrderLoyaltyState } from "./OrderLoyalty";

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
  // the order's row, but closes, alerts or opens nothing once the sheet is closed or shows another
  // order. Each write names its own refusal, told with the order's reference once the sheet has gone.
  const sheet = useBinding(order.id, null);

  const { change, pay, moveTo, moving } = useOrderChange(order, sheet, onUpdated, onClose);

  // Note: typed, it is kept in the session's store under its order, so a sheet closed and opened
  // again shows what was typed (while its save runs, and since); untouched, it is the order's own.
  const noteKey = ["order", order.id, "note"] as const;
  const noteDraft = useDraft<{ typed: string | null }>(noteKey, { typed: null });
  const typedNote = useDraftValue(noteDraft, (form) => form.typed);
  const note = typedNote ?? order.notes ?? "";
  const setNote = (typed: string) => noteDraft.set({ typed });
  // The note changed elsewhere replaces a draft that held the note as it was; what was typed stays.
  const shownNote = useRef({ id: order.id, notes: order.notes });
  useEffect(() => {
    const before = shownNote.current;
    shownNote.current = { id: order.id, notes: order.notes };
    if (before.id === order.id && before.notes !== order.notes)
      noteDraft.clearSent({ typed: before.notes ?? "" });
  }, [order.id, order.notes, noteDraft]);
  const saveNote = useAction(
    async (text: string) => {
      const saved = await orderWrites.setNotes(order.id, text);
      // Saved: the order's note is what was typed, whether or not the sheet is still shown.
      noteDraft.clearSent({ typed: text });
      onUpdated(saved);
    },
    sheet,
    {
      key: noteKey,
      refusal: () => `Enregistrement de la note de la commande ${order.reference} refusé`,
      failed: (error) => Alert.alert("Erreur", refusalText(error, "Impossible d'enregistrer la note")),
    },
  );

  // Loyalty
  const loyalty = useOrderLoyalty(order, sheet, config);

  // Ready ticks: sent one after the other, each answer replacing the order as it arrives. Each row's
  // tick tells its own refusal (`TickRow`).
  const tickChain = useRef<Promise<unknown>>(Promise.resolve());
  const sendTick = (item: OrderItem, ready: boolean): Promise<void> => {
    const orderId = order.id;
    const itemId = item.id ?? "";
    const next = tickChain.current.then(() => orderWrites.setReady(orderId, itemId, ready).then(onUpdated));
    tickChain.current = next.catch(() => undefined);
    return next;
  };
  const readOrder = () => orderWrites.read(order.id).then(onUpdated);

  // Billiard
  const tableStart = useTableStart(order, sheet, activeStore?.id, onUpdated);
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
            <Text style={sheetStyles.muted}>Encaissement bloqué tant que la session n'est pas arrêtée.</Text>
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
            (running || change.busy) && sheetStyles.faded,
          ]}
          testID="order-pay-toggle"
        >
          <Text style={styles.payText}>{paymentToggleLabel(order)}</Text>
        </Pressable>

        <Section title="Client">
          <Text style={sheetStyles.value}>{order.customerName}</Text>
          <Text style={sheetStyles.muted}>{order.customerPhone}</Text>
        </Section>

        <Section title="Commande">
          <Text style={sheetStyles.value}>{ORDER_TYPE_LABELS[order.type]}</Text>
          {order.deliveryAddress ? <Text style={sheetStyles.muted}>{order.deliveryAddress}</Text> : null}
        </Section>

        <Section title="Note">
          <FieldInput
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
              accessibilityLabel="Enregistrer la note"
              accessibilityState={{ disabled: saveNote.busy, busy: saveNote.busy }}
              onPress={() => void saveNote.run(note)}
              disabled={saveNote.busy}
              style={[styles.smallButton, saveNote.busy && sheetStyles.faded]}
              testID="order-note-save"
            >
              {saveNote.busy ? (
                <ActivityIndicator accessibilityLabel="En cours" color={colors.palette.white} />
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
              refusal={`Mise à jour du plat ${item.name} de la commande ${order.reference} refusée`}
              disabled={cancelled}
              onLost={readOrder}
              onTick={(ready) => {
                if (ready && loyalty.holds) {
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
              <Text key={row.key} style={sheetStyles.value}>
                {row.amount !== undefined ? `${row.label} · ${formatMoney(row.amount)}` : row.label}
              </Text>
            ))}
          </Section>
        ) : null}

        {loyalty.applies ? <LoyaltySection order={order} loyalty={loyalty} /> : null}

        {targets.length > 0 ? (
          <Section title="Changer le statut">
            <Text style={sheetStyles.muted}>
              &quot;Livrée&quot; se coche automatiquement quand tous les plats ci-dessus sont prêts.
            </Text>
            <View style={sheetStyles.buttons}>
              {targets.map((target) => (
                <ActionButton
                  key={target}
                  label={ORDER_STATUS_LABELS[target]}
                  colour={target === "CANCELLED" ? colors.palette.red500 : STATUS_COLOURS[target]}
                  busy={moving === target}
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
                if (activeStore) tableStart.setPickerOpen(true);
              }}
            />
          </Section>
        ) : null}

        <Section title="Impression">
          <View style={sheetStyles.buttons}>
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

        {change.busy ? (
          <ActivityIndicator accessibilityLabel="En cours" color={BRAND} testID="order-busy" />
        ) : null}
      </ScrollView>

      {tableStart.pickerOpen ? <TableStartPicker start={tableStart} /> : null}
    </Sheet>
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
});
