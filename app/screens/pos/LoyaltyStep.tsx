import { memo, useEffect, useState } from "react";
import { ActivityIndicator, Pressable, StyleSheet, Text, View } from "react-native";
import { FieldInput } from "@/components/FieldInput";
import { StepperKeys } from "@/components/StepperKeys";
import { useBinding } from "@/hooks/useBinding";
import { automaticOffer, CARD_NOT_FOUND, checkTypedCard, lookupCode } from "@/models/checkoutLoyalty";
import {
  clampPoints,
  type FindOrCreateResult,
  type LoyaltyCard,
  loyaltyDisplayName,
  rewardThresholdOf,
  stampLine,
} from "@/models/loyalty";
import type { Order } from "@/models/sale";
import { refusalText, useAction, useIntent, useServerLoad } from "@/queries/core";
import { cardOfPhoneQuery, saleLoyalty } from "@/queries/orders";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { useOpeningDraft } from "@/utils/formDraft";
import { loyaltyDoneKey, saveString } from "@/utils/storage";
import { POS_COLORS, sheetStyles } from "./Sheet";

/**
 * The automatic loyalty step after a paid sale: finds or creates the customer's card by phone, then
 * offers the due gift or the points to add. `onFinish` prints and closes the sale.
 */
export function LoyaltyStep(props: {
  order: Order;
  phone: string;
  typedName: string;
  organisationThreshold: number | null | undefined;
  onFinish: () => void;
  /** Told while "Valider le cadeau" or "Confirmer les points" runs. */
  onBusy?: (busy: boolean) => void;
}) {
  const { order, phone, typedName, onFinish, onBusy } = props;
  const lookup = useServerLoad<FindOrCreateResult | null>(
    cardOfPhoneQuery(order.id, phone, typedName.trim()),
    {
      initial: null,
    },
  );
  const failed = lookup.error !== null;
  // biome-ignore lint/correctness/useExhaustiveDependencies: a failed search finishes the sale once
  useEffect(() => {
    if (failed) onFinish();
  }, [failed]);
  const [points, setPoints] = useState(1);
  const card = lookup.data?.card ?? null;
  const threshold = card ? rewardThresholdOf(card, props.organisationThreshold) : null;
  const offer = card ? automaticOffer(card, props.organisationThreshold) : null;
  const shown = clampPoints(points, threshold);
  const markDone = () => saveString(loyaltyDoneKey(order.id), "done");

  // The gift and the points of this sale each keep their key across their retries.
  const step = useBinding(order.id, null);
  // Kept in the session's store under the order: recorded by an attempt whose answer was lost, they
  // are told and the sale goes on, with nothing sent again.
  const recorded = (message: string) => () => {
    markDone();
    Alert.alert("Fidélité", message);
  };
  const giftKey = ["order", order.id, "gift"] as const;
  const pointsKey = ["order", order.id, "points"] as const;
  const giftIntent = useIntent(giftKey, {
    recorded: recorded(`Le cadeau de la commande ${order.reference} est enregistré.`),
  });
  const pointsIntent = useIntent(pointsKey, {
    recorded: recorded(`Les points de la commande ${order.reference} sont enregistrés.`),
  });
  // The step moves on only while it is the one shown; a refusal once it has gone names the sale.
  const gift = useAction(
    async () => {
      if (!card) return false;
      const answered = await giftIntent.send(card.id, (key) => saleLoyalty.validateReward(card.id, key));
      if (answered) markDone();
      return true;
    },
    step,
    {
      key: giftKey,
      refusal: () => `Validation du cadeau fidélité de la commande ${order.reference} refusée`,
      done: (sent) => {
        if (sent) onFinish();
      },
      failed: (error) => Alert.alert("Fidélité", refusalText(error, "Impossible de valider le cadeau")),
    },
  );
  const confirm = useAction(
    async () => {
      if (!card) return false;
      const body = { amount: order.total, points: shown, note: order.reference, skipWhatsapp: false };
      const answered = await pointsIntent.send([card.id, body], (key) =>
        saleLoyalty.addPurchase(card.id, body, key),
      );
      if (answered) markDone();
      return true;
    },
    step,
    {
      key: pointsKey,
      refusal: () => `Ajout des points fidélité de la commande ${order.reference} refusé`,
      done: (sent) => {
        if (sent) onFinish();
      },
      failed: (error) => Alert.alert("Fidélité", refusalText(error, "Impossible d'ajouter les points")),
    },
  );

  const sending = gift.busy || confirm.busy;
  useEffect(() => onBusy?.(sending), [onBusy, sending]);

  const name = card ? loyaltyDisplayName(typedName, card) : "";
  return (
    <View style={styles.step} testID="loyalty-step">
      <Text style={styles.reference}>{`Commande ${order.reference}`}</Text>
      {lookup.loading || failed || !card || sending ? (
        <ActivityIndicator accessibilityLabel="En cours" color={POS_COLORS.brand} />
      ) : (
        <View style={styles.block}>
          <Text style={styles.title}>
            {lookup.data?.created ? "✨ Nouvelle carte créée" : "✓ Carte trouvée"}
          </Text>
          <Text style={styles.text}>{stampLine(name, card, threshold)}</Text>
          <Text style={styles.code}>{card.cardCode}</Text>
          {offer?.kind === "gift" ? (
            <View>
              <View style={styles.giftBanner}>
                <Text style={styles.giftTitle}>🎁 Cadeau disponible</Text>
                <Text style={styles.text}>{`${name} · ${card.currentStampCount} tampon(s)`}</Text>
              </View>
              <StepButton
                label="Valider le cadeau"
                colour={colors.palette.amber600}
                onPress={() => void gift.run()}
              />
              <StepButton label="Ignorer" colour={colors.palette.gray500} onPress={onFinish} />
            </View>
          ) : (
            <View>
              <Text style={sheetStyles.sectionTitle}>Points à ajouter</Text>
              <StepperKeys
                value={shown}
                onChange={(next) => setPoints(clampPoints(next, threshold))}
                testID="loyalty-points"
                styles={styles}
              />
              <StepButton
                label="Confirmer les points"
                colour={POS_COLORS.brand}
                onPress={() => void confirm.run()}
              />
              <StepButton label="Ignorer" colour={colors.palette.gray500} onPress={onFinish} />
            </View>
          )}
        </View>
      )}
    </View>
  );
}

const UPPER_CASE = { shown: (typed: string) => typed.toUpperCase() };

/**
 * The manual card field of the checkout: a typed code looked up on "Chercher" or Enter (as a
 * scanner ends its code); a due gift can be chosen, and is validated once the order exists. A change
 * of the code forgets the card (`onCodeChanged`), and an answer for an earlier code is dropped. The
 * code is the field's own: a key draws the field alone, not the whole checkout.
 */
export const LoyaltyCardField = memo(function LoyaltyCardField(props: {
  /** A key changed the code: the card found for the code before is forgotten. */
  onCodeChanged: () => void;
  card: LoyaltyCard | null;
  onCard: (card: LoyaltyCard | null) => void;
  giftCardId: string | null;
  onGift: (cardId: string) => void;
  /** The back-end has validated the chosen gift (only then does the block say so). */
  giftValidated: boolean;
  organisationThreshold: number | null | undefined;
  generation: { current: number };
}) {
  const { card, generation } = props;
  // The code as typed: a key draws nothing here; a search reads it (it writes nothing, so it is
  // the opening's own).
  const draft = useOpeningDraft({ code: "" });
  const field = useBinding("card-field", null);
  // A search is a read: its answer, or its failure, reaches only the sale it was started for.
  const search = useAction(
    async (_sale: number) => {
      const looked = lookupCode(draft.get().code);
      return looked ? saleLoyalty.byCode(looked) : null;
    },
    field,
    {
      key: ["card", "code", "search"],
      done: (found, sale) => {
        if (!found || generation.current !== sale) return;
        const refusal = checkTypedCard(found);
        if (refusal) {
          Alert.alert(refusal.title, refusal.message);
          props.onCard(null);
          return;
        }
        props.onCard(found);
      },
      failed: (_, sale) => {
        if (generation.current === sale) Alert.alert(CARD_NOT_FOUND.title, CARD_NOT_FOUND.message);
      },
    },
  );
  const due = card ? automaticOffer(card, props.organisationThreshold).kind === "gift" : false;
  const name = card ? card.customer?.fullName || card.cardCode : "";
  const giftChosen = card !== null && props.giftCardId === card.id;
  return (
    <View>
      <Text style={sheetStyles.sectionTitle}>Carte fidélité (optionnel)</Text>
      <View style={styles.codeRow}>
        <FieldInput
          style={[sheetStyles.input, styles.flex]}
          format={UPPER_CASE}
          text={draft.text("code")}
          onChangeText={props.onCodeChanged}
          placeholder="KR-XXXXXXX"
          placeholderTextColor={POS_COLORS.placeholder}
          autoCapitalize="characters"
          accessibilityLabel="Carte fidélité"
          // A card scanner ends the code with Enter: it searches, as "Chercher" does.
          blurOnSubmit={false}
          onSubmitEditing={() => void search.run(generation.current)}
        />
        <Pressable
          accessibilityRole="button"
          accessibilityState={{ disabled: search.busy, busy: search.busy }}
          disabled={search.busy}
          onPress={() => void search.run(generation.current)}
          style={[styles.searchButton, search.busy && styles.faded]}
        >
          {search.busy ? (
            <ActivityIndicator accessibilityLabel="En cours" color={colors.palette.white} />
          ) : (
            <Text style={styles.searchText}>Chercher</Text>
          )}
        </Pressable>
      </View>
      {card ? (
        <View style={styles.cardBlock} testID="loyalty-card-found">
          <Text style={styles.title}>{name}</Text>
          {due ? (
            <View>
              <Text style={styles.text}>{`${card.currentStampCount} tampon(s)`}</Text>
              {props.giftValidated ? (
                <View style={styles.okBanner}>
                  <Text style={styles.okTitle}>✓ Cadeau validé</Text>
                  <Text style={styles.text}>Ajouté dans la note de commande</Text>
                </View>
              ) : giftChosen ? (
                <View style={styles.giftBanner} testID="loyalty-gift-chosen">
                  <Text style={styles.giftTitle}>🎁 Cadeau choisi</Text>
                  <Text style={styles.text}>Il sera validé à l'encaissement.</Text>
                </View>
              ) : (
                <View style={styles.giftBanner}>
                  <Text style={styles.giftTitle}>🎁 Cadeau disponible</Text>
                  <StepButton
                    label="Valider le cadeau"
                    colour={colors.palette.amber600}
                    onPress={() => props.onGift(card.id)}
                  />
                </View>
              )}
            </View>
          ) : (
            <Text style={styles.text}>{`${card.currentStampCount} tampon(s) · +1 tampon sera ajouté`}</Text>
          )}
        </View>
      ) : null}
    </View>
  );
});

function StepButton(props: { label: string; colour: string; onPress: () => void }) {
  return (
    <Pressable
      accessibilityRole="button"
      onPress={props.onPress}
      style={[styles.stepButton, { backgroundColor: props.colour }]}
    >
      <Text style={styles.stepButtonText}>{props.label}</Text>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  step: { padding: 20, gap: 12 },
  reference: { fontSize: 15, color: POS_COLORS.muted },
  block: { gap: 6 },
  title: { fontSize: 16, fontWeight: "700", color: POS_COLORS.text },
  text: { fontSize: 14, color: POS_COLORS.text },
  code: { fontSize: 12, color: POS_COLORS.placeholder },
  giftBanner: {
    backgroundColor: colors.palette.yellow100,
    borderRadius: 10,
    padding: 12,
    marginTop: 8,
    gap: 6,
  },
  giftTitle: { fontSize: 15, fontWeight: "700", color: colors.palette.yellow800 },
  okBanner: { backgroundColor: colors.palette.leaf100, borderRadius: 10, padding: 12, marginTop: 8 },
  okTitle: { fontSize: 15, fontWeight: "700", color: colors.palette.leaf800 },
  stepper: { flexDirection: "row", alignItems: "center", gap: 16 },
  stepKey: {
    width: 40,
    height: 40,
    borderRadius: 20,
    backgroundColor: POS_COLORS.page,
    alignItems: "center",
    justifyContent: "center",
  },
  stepKeyText: { fontSize: 20, fontWeight: "700" },
  points: { fontSize: 20, fontWeight: "700", minWidth: 32, textAlign: "center" },
  stepButton: { marginTop: 8, borderRadius: 10, paddingVertical: 12, alignItems: "center" },
  stepButtonText: { color: colors.palette.white, fontWeight: "700", fontSize: 15 },
  codeRow: { flexDirection: "row", gap: 8, alignItems: "center" },
  flex: { flex: 1 },
  searchButton: {
    backgroundColor: POS_COLORS.brand,
    borderRadius: 10,
    paddingHorizontal: 16,
    paddingVertical: 12,
  },
  searchText: { color: colors.palette.white, fontWeight: "700" },
  faded: { opacity: 0.5 },
  cardBlock: { marginTop: 10, padding: 12, borderRadius: 10, backgroundColor: POS_COLORS.page, gap: 4 },
});
