import { useCallback, useState } from "react";
import { Pressable, StyleSheet, Text, View } from "react-native";
import { ColumnPage } from "@/components/ColumnPage";
import { usePym } from "@/context/PymContext";
import type { LoyaltyCard } from "@/models/loyalty";
import { useServerLoad, useSessionClient } from "@/queries/core";
import { cardsQuery, LOYALTY } from "@/queries/loyalty";
import { colors } from "@/theme/colors";
import { type CardList, CardsTab } from "./CardsTab";
import { LOYALTY_COLORS } from "./loyaltyParts";
import { DEFAULT_REWARD_LABEL, organisationThreshold } from "./loyaltyRules";
import { NewCardTab } from "./NewCardTab";
import { type PurchaseSelection, PurchaseTab } from "./PurchaseTab";

type Tab = "nouvelle" | "achat" | "cartes";

const TABS: { id: Tab; label: string }[] = [
  { id: "nouvelle", label: "Nouvelle carte" },
  { id: "achat", label: "Achat" },
  { id: "cartes", label: "Cartes & Clients" },
];

const EMPTY_PAGE: CardList = { cards: [], total: 0, query: "" };

/** The staff's loyalty desk: new cards, purchases and gifts, and the card list. */
export function LoyaltyScreen() {
  const { config, refreshPrivateData } = usePym();
  const k = organisationThreshold(config?.rewardThreshold);
  const rewardLabel = config?.rewardLabel?.trim() ? config.rewardLabel : DEFAULT_REWARD_LABEL;
  const [tab, setTab] = useState<Tab>("nouvelle");
  const [query, setQuery] = useState("");
  const [selection, setSelection] = useState<PurchaseSelection>({ search: "", card: null });
  // A failed search keeps the list shown, which names the search it answered.
  const list = useServerLoad<CardList>(cardsQuery(query), {
    initial: EMPTY_PAGE,
    keepData: true,
    keepOnFailure: true,
    fallbackError: "Impossible de charger les cartes",
  });
  const { reload } = list;
  const { invalidate } = useSessionClient();

  // After a write: the shared data, and every list and card of the desk.
  const refresh = useCallback(async () => {
    await Promise.all([refreshPrivateData().catch(() => undefined), invalidate(LOYALTY)]);
  }, [refreshPrivateData, invalidate]);

  // The same search again loads the list again.
  const applyQuery = (next: string) => (next === query ? reload() : setQuery(next));

  // A new card starts a clean purchase: the tab is drawn afresh, with nothing of the previous customer.
  const [purchaseRound, setPurchaseRound] = useState(0);
  const showCreated = (card: LoyaltyCard) => {
    setSelection({ search: card.cardCode, card });
    setPurchaseRound((n) => n + 1);
    setTab("achat");
  };

  return (
    <ColumnPage title="Fidélité" lead={`Récompense tous les ${k} achats · ${rewardLabel}`}>
      <View style={styles.tabs} accessibilityRole="tablist">
        {TABS.map((t) => (
          <Pressable
            key={t.id}
            accessibilityRole="tab"
            accessibilityState={{ selected: tab === t.id }}
            onPress={() => setTab(t.id)}
            style={[styles.tab, tab === t.id && styles.tabOn]}
            testID={`loyalty-tab-${t.id}`}
          >
            <Text style={[styles.tabText, tab === t.id && styles.tabTextOn]}>{t.label}</Text>
          </Pressable>
        ))}
      </View>
      <View style={tab === "nouvelle" ? null : styles.hidden}>
        <NewCardTab k={k} refresh={refresh} onCreated={showCreated} />
      </View>
      <View style={tab === "achat" ? null : styles.hidden}>
        <PurchaseTab
          key={purchaseRound}
          k={k}
          selection={selection}
          onSelection={setSelection}
          refresh={refresh}
        />
      </View>
      <View style={tab === "cartes" ? null : styles.hidden}>
        <CardsTab k={k} list={list} query={query} onQuery={applyQuery} refresh={refresh} />
      </View>
    </ColumnPage>
  );
}

const styles = StyleSheet.create({
  tabs: { flexDirection: "row", gap: 8 },
  tab: {
    flex: 1,
    paddingVertical: 11,
    borderRadius: 10,
    alignItems: "center",
    backgroundColor: colors.card,
    borderWidth: 1,
    borderColor: colors.line,
  },
  tabOn: { backgroundColor: LOYALTY_COLORS.tintLight, borderColor: LOYALTY_COLORS.tint },
  tabText: { fontSize: 15, color: colors.body },
  tabTextOn: { fontWeight: "700", color: LOYALTY_COLORS.tint },
  hidden: { display: "none" },
});
