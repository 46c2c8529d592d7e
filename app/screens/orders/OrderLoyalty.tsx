import { useState } from "react";
import { ActivityIndicator, Pressable, StyleSheet, Text, View } from "react-native";
import type { Binding } from "@/hooks/useBinding";
import type { Config } from "@/models/config";
import {
  clampPoints,
  type FindOrCreateResult,
  giftDue,
  loyaltyDisplayName,
  maxPoints,
  rewardThresholdOf,
  stampLine,
} from "@/models/loyalty";
import { loyaltyBlockApplies, usableLoyaltyPhone } from "@/models/orderDetail";
import type { Order } from "@/models/sale";
import { refusalText, useAction, useIntent, useServerLoad } from "@/queries/core";
import { cardOfPhoneQuery, saleLoyalty } from "@/queries/orders";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { loadString, loyaltyDoneKey, saveString } from "@/utils/storage";
import { ActionButton, BRAND, Section, sheetStyles } from "./sheetParts";

export type OrderLoyaltyState = "idle" | "searching" | "found" | "created" | "done" | "skipped";

/** The loyalty card of the order shown: its lookup, its points and its gift. */
export function useOrderLoyalty(order: Order, sheet: Binding, config: Config | null) {
  // The lookup belongs to the order shown; an answer for another order is dropped.
  const applies = loyaltyBlockApplies(order, config?.loyaltyAutoEnabled);
  const phone = usableLoyaltyPhone(order.customerPhone);
  const [marks, setMarks] = useState<Record<string, "done" | "skipped">>({});
  const stored = applies && loadString(loyaltyDoneKey(order.id)) === "done";
  const lookup = useServerLoad<FindOrCreateResult | null>(
    cardOfPhoneQuery(order.id, phone ?? "", (order.customerName ?? "").trim()),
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
  // The points and the gift of the order each keep their intent in the session's store, across the
  // sheet closed and opened again, until their outcome is known: recorded by an attempt whose answer
  // was lost, they are told and marked done, and nothing is sent again.
  const pointsKey = ["order", order.id, "points"] as const;
  const giftKey = ["order", order.id, "gift"] as const;
  const recordedOn = (orderId: string, message: string) => () => {
    markDone(orderId);
    Alert.alert("Fidélité", message);
  };
  const pointsIntent = useIntent(pointsKey, {
    recorded: recordedOn(order.id, `Les points de la commande ${order.reference} sont enregistrés.`),
  });
  const giftIntent = useIntent(giftKey, {
    recorded: recordedOn(order.id, `Le cadeau de la commande ${order.reference} est enregistré.`),
  });
  const confirmPoints = useAction(
    async () => {
      if (!card) return;
      const orderId = order.id;
      const body = { amount: order.total, points: shownPoints, note: order.reference, skipWhatsapp: false };
      const answered = await pointsIntent.send([card.id, body], (key) =>
        saleLoyalty.addPurchase(card.id, body, key),
      );
      if (answered) markDone(orderId);
    },
    sheet,
    {
      key: pointsKey,
      refusal: () => `Ajout des points fidélité de la commande ${order.reference} refusé`,
      failed: (error) =>
        Alert.alert("Erreur fidélité", refusalText(error, "Impossible d'ajouter les points")),
    },
  );
  const validateGift = useAction(
    async () => {
      if (!card) return;
      const orderId = order.id;
      const answered = await giftIntent.send(card.id, (key) => saleLoyalty.validateReward(card.id, key));
      if (answered) markDone(orderId);
    },
    sheet,
    {
      key: giftKey,
      refusal: () => `Validation du cadeau fidélité de la commande ${order.reference} refusée`,
      failed: (error) => Alert.alert("Fidélité", refusalText(error, "Impossible de valider le cadeau")),
    },
  );
  const skip = () => setMarks((m) => ({ ...m, [order.id]: "skipped" }));
  const holds = applies && loyalty !== "done" && loyalty !== "skipped";
  return {
    applies,
    loyalty,
    card,
    threshold,
    shownPoints,
    setPoints,
    confirmPoints,
    validateGift,
    skip,
    holds,
  };
}

export type OrderLoyalty = ReturnType<typeof useOrderLoyalty>;

export function LoyaltySection({ order, loyalty: l }: { order: Order; loyalty: OrderLoyalty }) {
  const { loyalty, card, threshold, shownPoints, setPoints, confirmPoints, validateGift, skip } = l;
  return (
    <Section title="Carte fidélité">
      {loyalty === "searching" ? <ActivityIndicator accessibilityLabel="En cours" color={BRAND} /> : null}
      {card ? (
        <View testID="order-loyalty-card">
          <Text style={sheetStyles.value}>
            {loyalty === "created" ? "✨ Nouvelle carte créée" : "✓ Carte trouvée"}
          </Text>
          <Text style={sheetStyles.muted}>
            {stampLine(loyaltyDisplayName(order.customerName, card), card, threshold)}
          </Text>
          <Text style={styles.code}>{card.cardCode}</Text>
          {giftDue(card, threshold) ? (
            <View>
              <View style={styles.giftBox}>
                <Text style={styles.giftTitle}>🎁 Cadeau disponible</Text>
                <Text style={sheetStyles.muted}>Ce client a atteint le seuil de récompense.</Text>
              </View>
              <View style={sheetStyles.buttons}>
                <ActionButton
                  label="Valider le cadeau"
                  colour={colors.palette.amber600}
                  busy={validateGift.busy}
                  onPress={() => void validateGift.run()}
                />
                <ActionButton label="Ignorer" colour={colors.palette.gray500} onPress={skip} />
              </View>
            </View>
          ) : (
            <View>
              <Text style={sheetStyles.value}>Points à ajouter</Text>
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
              <View style={sheetStyles.buttons}>
                <ActionButton
                  label="Confirmer"
                  colour={BRAND}
                  busy={confirmPoints.busy}
                  onPress={() => void confirmPoints.run()}
                />
                <ActionButton label="Ignorer" colour={colors.palette.gray500} onPress={skip} />
              </View>
            </View>
          )}
        </View>
      ) : null}
      {loyalty === "done" ? <Text style={sheetStyles.value}>✓ Points ajoutés</Text> : null}
      {loyalty === "skipped" ? <Text style={sheetStyles.muted}>Ignoré</Text> : null}
    </Section>
  );
}

const styles = StyleSheet.create({
  code: { color: colors.palette.gray400, fontSize: 12, marginTop: 2 },
  giftBox: { marginTop: 8, padding: 10, borderRadius: 10, backgroundColor: colors.palette.yellow100 },
  giftTitle: { fontWeight: "700", color: colors.palette.yellow800 },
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
});
