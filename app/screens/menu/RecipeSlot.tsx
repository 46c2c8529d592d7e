/**
 * The recipe of an article ("Recette (ingrédients)") or of an option ("Ingrédients") in the menu
 * editor, for organisations with the stock feature. The editor is the stock screens' `RecipeLines`;
 * the organisation's ingredients and unit definitions it offers are the session's (one request for
 * every editor shown), and a failure to load them is shown in each editor with "Réessayer".
 * `onChanged` is called after each saved change of the recipe, so that the article's cost follows.
 */
import { createContext, useContext } from "react";
import { StyleSheet, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { useAuth } from "@/context/AuthContext";
import type { Ingredient, UnitDefinitions } from "@/models/stock";
import { useServerLoad } from "@/queries/core";
import { ingredientsQuery, unitsQuery } from "@/queries/stock";
import { colors } from "@/theme/colors";
import { RecipeLines, type RecipeTarget } from "../stock/RecipeLines";
import { menuStyles } from "./menuParts";

export type { RecipeTarget };

/**
 * False around a part of the editor that is not shown yet (a tab not opened so far): its recipes are
 * neither drawn nor loaded, so the editor asks for what it shows, not one recipe per option at once.
 */
export const RecipesShown = createContext(true);

export function RecipeSlot({
  title,
  target,
  onChanged,
}: {
  title: string;
  target: RecipeTarget;
  onChanged: () => void;
}) {
  const shown = useContext(RecipesShown);
  const stock = useAuth().hasFeature("stock");
  const on = stock && shown;
  const ingredients = useServerLoad(ingredientsQuery, {
    initial: [] as Ingredient[],
    enabled: on,
    keepData: true,
  });
  const units = useServerLoad(unitsQuery, {
    initial: null as UnitDefinitions | null,
    enabled: on,
    keepData: true,
  });
  if (!on) return null;
  return (
    <View style={{ gap: 6 }} testID={`recipe-slot-${target.kind}`}>
      <Text style={target.kind === "item" ? menuStyles.sectionTitle : styles.optionTitle}>{title}</Text>
      {/* What the editor offers to add: a failure says so, the recipe's own lines stay under it. */}
      <ListState
        load={ingredients}
        empty={false}
        failure="Ingrédients indisponibles"
        testID="recipe-ingredients"
      />
      <ListState load={units} empty={false} failure="Unités indisponibles" testID="recipe-units" />
      <RecipeLines
        key={`${target.kind}:${target.id}`}
        target={target}
        ingredients={ingredients.data}
        units={units.data}
        onChanged={onChanged}
      />
    </View>
  );
}

const styles = StyleSheet.create({
  optionTitle: { fontSize: 13, fontWeight: "600", color: colors.palette.gray700 },
});
