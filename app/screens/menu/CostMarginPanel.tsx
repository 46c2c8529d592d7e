/** "Prix de revient & marge": what the article costs in one store, the profit at the typed price, a suggestion. */
import { type ReactNode, useEffect, useRef } from "react";
import { StyleSheet, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import type { MenuItemCost } from "@/models/catalogue";
import { formatMenuPrice, profitLine, suggestedPriceText, targetPercent } from "@/models/menuEditor";
import { itemCostQuery } from "@/queries/catalogue";
import { useServerLoad } from "@/queries/core";
import { colors } from "@/theme/colors";
import { menuStyles, PlainButton } from "./menuParts";

export function CostMarginPanel(props: {
  itemId: string;
  storeId: string | null;
  /** Rises after each change of a recipe, which loads the cost again. */
  counter: number;
  priceText: string;
  onApply: (priceText: string) => void;
}) {
  const { itemId, storeId, counter, priceText } = props;
  const cost = useServerLoad(itemCostQuery(itemId, storeId ?? ""), {
    initial: null as MenuItemCost | null,
    enabled: !!storeId,
    fallbackError: "vérifiez votre connexion et réessayez",
  });
  // A change of a recipe asks the cost again.
  const seen = useRef(counter);
  const { reload } = cost;
  useEffect(() => {
    if (seen.current === counter) return;
    seen.current = counter;
    reload();
  }, [counter, reload]);

  let body: ReactNode;
  if (cost.error !== null) {
    body = <ListState load={cost} empty failure="Impossible de charger le prix de revient" testID="cost" />;
  } else if (cost.loading && !cost.data) {
    body = <Text style={menuStyles.hint}>Calcul en cours…</Text>;
  } else if (!storeId) {
    body = <Text style={menuStyles.hint}>Sélectionnez un magasin pour calculer le prix de revient.</Text>;
  } else if (!cost.data?.hasRecipe) {
    body = (
      <Text style={menuStyles.hint}>
        Aucune recette définie pour cet article — impossible de calculer le prix de revient.
      </Text>
    );
  } else {
    const answer = cost.data;
    const profit = profitLine(priceText, answer.costPrice);
    body = (
      <>
        {answer.complete ? null : (
          <Text style={styles.warning}>
            {`⚠️ Coût inconnu pour : ${answer.missingIngredients.join(", ")} (jamais réapprovisionné avec un prix renseigné) — prix de revient sous-estimé.`}
          </Text>
        )}
        <Text
          style={styles.line}
          testID="cost-price"
        >{`Prix de revient : ${formatMenuPrice(answer.costPrice)}`}</Text>
        <Text
          style={[styles.profit, { color: profit.positive ? colors.palette.leaf600 : colors.palette.red600 }]}
        >
          {profit.text}
        </Text>
        {answer.suggestedPrice === null ? null : (
          <View style={menuStyles.row}>
            <Text style={styles.line}>
              {`Prix de vente suggéré (revient = ${targetPercent(answer.targetFoodCostRatio)} %) `}
              <Text style={styles.bold}>{formatMenuPrice(answer.suggestedPrice)}</Text>
            </Text>
            <PlainButton
              label="Appliquer"
              small
              onPress={() => props.onApply(suggestedPriceText(answer.suggestedPrice as number))}
            />
          </View>
        )}
      </>
    );
  }

  return (
    <View style={styles.panel} testID="cost-panel">
      <Text style={styles.title}>Prix de revient & marge</Text>
      {body}
    </View>
  );
}

const styles = StyleSheet.create({
  panel: {
    backgroundColor: colors.palette.white,
    borderRadius: 12,
    borderWidth: 1,
    borderColor: colors.palette.gray200,
    padding: 14,
    gap: 6,
  },
  title: { fontSize: 15, fontWeight: "700", color: colors.palette.gray900 },
  line: { fontSize: 14, color: colors.palette.gray700 },
  bold: { fontWeight: "700", color: colors.palette.gray900 },
  profit: { fontSize: 14, fontWeight: "700" },
  warning: { fontSize: 13, color: colors.palette.amber600 },
});
