import { useState } from "react";
import { Image, Pressable, StyleSheet, Text, View } from "react-native";
import { FieldInput } from "@/components/FieldInput";
import { ListState } from "@/components/ListState";
import { useBinding } from "@/hooks/useBinding";
import type { LoyaltyCard, LoyaltyCardPage } from "@/models/loyalty";
import { errorText, type LoadState, useAction, useIntent } from "@/queries/core";
import { loyaltyWrites, sendWhatsappToCard } from "@/queries/loyalty";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";
import { useDraftValue, useOpeningDraft } from "@/utils/formDraft";
import { CardHistorySheet } from "./CardHistorySheet";
import { ActionButton, LOYALTY_COLORS, loyaltyStyles, StampProgressBar } from "./loyaltyParts";
import { cardHolderLines, cardThreshold, isGiftDue, listCaption, TEXTS } from "./loyaltyRules";
import { sendWelcome } from "./welcome";

/** A page of cards with the search it answers. */
export interface CardList extends LoyaltyCardPage {
  query: string;
}

/** "Cartes & Clients": the first 20 cards of a search, each with its history and its sending. */
export function CardsTab(props: {
  k: number;
  list: LoadState<CardList>;
  query: string;
  onQuery: (query: string) => void;
  refresh: () => Promise<void>;
}) {
  const { k, list, query } = props;
  // The search as typed belongs to this opening: it writes nothing.
  const search = useOpeningDraft({ typed: "" });
  const typedSome = useDraftValue(search, (form) => form.typed !== "");
  const ask = () => props.onQuery(search.get().typed.trim());
  const [opened, setOpened] = useState<LoyaltyCard | null>(null);

  const sms = async (card: LoyaltyCard) => {
    const customer = card.customer;
    if (!customer) return;
    const opened = await sendWelcome("sms", card, customer.fullName, customer.phoneNumber, k);
    if (!opened) Alert.alert(brandName(), TEXTS.openFailed);
  };

  return (
    <View style={styles.tab}>
      <View style={loyaltyStyles.section}>
        <Text style={loyaltyStyles.label}>Nom, code ou téléphone</Text>
        <View style={loyaltyStyles.row}>
          <View style={styles.searchBox}>
            <FieldInput
              text={search.text("typed")}
              placeholder="Rechercher…"
              placeholderTextColor={colors.faint}
              returnKeyType="search"
              onSubmitEditing={ask}
              style={styles.searchInput}
              accessibilityLabel="Nom, code ou téléphone"
              testID="cards-search"
            />
            {typedSome ? (
              <Pressable
                accessibilityRole="button"
                accessibilityLabel="Effacer la recherche"
                onPress={() => {
                  search.set({ typed: "" });
                  props.onQuery("");
                }}
                hitSlop={8}
              >
                <Text style={styles.clear}>✕</Text>
              </Pressable>
            ) : null}
          </View>
          <ActionButton
            label="Rechercher"
            busyLabel="Recherche…"
            busy={list.loading}
            onPress={ask}
            testID="cards-search-button"
          />
        </View>
        <Text style={loyaltyStyles.hint} testID="cards-caption">
          {list.loading ? "Chargement…" : listCaption(list.data.total, list.data.query)}
        </Text>
      </View>

      <ListState
        load={list}
        empty={list.data.cards.length === 0}
        failure={query ? `Recherche de "${query}" impossible` : "Impossible de charger les cartes"}
        keepOnFailure
        testID="cards-list"
      >
        {list.data.cards.map((card) => {
          const threshold = cardThreshold(card, k);
          const count = card.currentStampCount ?? 0;
          const due = isGiftDue(card, k);
          const holder = cardHolderLines(card);
          return (
            // The card opens from its details; its send buttons sit beside them, not inside that button.
            <View key={card.id} style={styles.row}>
              <Pressable
                accessibilityRole="button"
                onPress={() => setOpened(card)}
                style={({ pressed }) => [styles.rowOpen, pressed && styles.pressed]}
                testID={`card-row-${card.cardCode}`}
              >
                <View style={styles.rowHead}>
                  <View style={styles.flex}>
                    <Text style={styles.code}>{card.cardCode}</Text>
                    <Text style={styles.name}>{holder.name}</Text>
                    {holder.phone ? <Text style={styles.phone}>{holder.phone}</Text> : null}
                    {card.whatsappQueueStatus === "PENDING" ? (
                      <Text style={styles.pending}>📤 WhatsApp en attente d'envoi</Text>
                    ) : card.whatsappQueueStatus === "FAILED" ? (
                      <Text style={styles.failed}>⚠ WhatsApp échec — sera réessayé</Text>
                    ) : null}
                  </View>
                  {card.qrCodeImageUrl ? (
                    <Image source={{ uri: card.qrCodeImageUrl }} style={styles.qr} />
                  ) : null}
                </View>
                <StampProgressBar count={count} threshold={threshold} />
                <Text style={due ? styles.countDue : styles.count}>
                  {`${count} / ${threshold} achats · ${card.rewardCount ?? 0} cadeau(x)`}
                </Text>
              </Pressable>
              {card.customer ? (
                <View style={loyaltyStyles.row}>
                  <SendButton card={card} reload={list.reload} />
                  <ActionButton
                    label="SMS"
                    outline
                    colour={LOYALTY_COLORS.blue}
                    small
                    onPress={() => void sms(card)}
                  />
                </View>
              ) : null}
            </View>
          );
        })}
      </ListState>

      {opened ? (
        <CardHistorySheet
          card={opened}
          onClose={() => setOpened(null)}
          onContactSaved={async () => {
            await props.refresh();
          }}
        />
      ) : null}
    </View>
  );
}

/**
 * "Envoyer par WhatsApp" of one card: one message per press, its key kept in the session's store
 * until its outcome is known, so a press again after a lost answer reads back before sending.
 */
function SendButton({ card, reload }: { card: LoyaltyCard; reload: () => void }) {
  const key = loyaltyWrites.message(card.id);
  const intent = useIntent(key, {
    recorded: () => {
      Alert.alert(brandName(), `Le message WhatsApp de ${card.cardCode} est en file d'attente ✓`);
      reload();
    },
  });
  const send = useAction(
    async () => {
      if ((await intent.send(card.id, (intentKey) => sendWhatsappToCard(card.id, intentKey))) === undefined)
        return false;
      reload();
      return true;
    },
    useBinding(card.id, `Envoi WhatsApp de la carte ${card.cardCode} refusé`),
    {
      key,
      done: (sent) => {
        if (sent) Alert.alert(brandName(), TEXTS.queued);
      },
      failed: (error) => Alert.alert(brandName(), errorText(error, TEXTS.sendFailed)),
      lost: reload,
    },
  );
  return (
    <ActionButton
      label="Envoyer par WhatsApp"
      busyLabel="Envoi…"
      busy={send.busy}
      colour={LOYALTY_COLORS.green}
      small
      onPress={() => void send.run()}
      testID={`card-whatsapp-${card.cardCode}`}
    />
  );
}

const styles = StyleSheet.create({
  tab: { gap: 12 },
  searchBox: {
    flex: 1,
    flexDirection: "row",
    alignItems: "center",
    borderWidth: 1,
    borderColor: colors.line,
    borderRadius: 10,
    paddingHorizontal: 12,
    backgroundColor: colors.card,
  },
  searchInput: { flex: 1, paddingVertical: 11, fontSize: 15, color: colors.heading },
  clear: { fontSize: 16, color: colors.faint, paddingHorizontal: 4 },
  row: {
    backgroundColor: colors.card,
    borderRadius: 14,
    padding: 16,
    gap: 8,
    borderWidth: 1,
    borderColor: colors.line,
  },
  rowOpen: { gap: 8 },
  pressed: { opacity: 0.8 },
  rowHead: { flexDirection: "row", gap: 12, alignItems: "center" },
  flex: { flex: 1, gap: 2 },
  code: { fontSize: 16, fontWeight: "700", color: colors.heading },
  name: { fontSize: 15, color: colors.body },
  phone: { fontSize: 13, color: colors.muted },
  pending: { fontSize: 13, color: LOYALTY_COLORS.orange, fontWeight: "600" },
  failed: { fontSize: 13, color: LOYALTY_COLORS.red, fontWeight: "600" },
  qr: { width: 64, height: 64 },
  count: { fontSize: 14, color: colors.body },
  countDue: { fontSize: 14, color: LOYALTY_COLORS.amber, fontWeight: "700" },
});
