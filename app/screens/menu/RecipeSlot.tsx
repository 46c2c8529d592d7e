/**
 * The recipe of an article ("Recette (ingrédients)") or of an option ("Ingrédients") in the menu
 * editor, for organisations with the stock feature. The editor is the stock screens' `RecipeLines`;
 * the organisation's ingredients and unit definitions it offers are loaded once for the whole menu
 * editor by `RecipeSources`, which the screen puts around its content. `onChanged` is called after
 * each saved change of the recipe, so that the article's cost follows.
 */
import { createContext, type ReactNode, useContext, useMemo } from "react";
import { StyleSheet, Text, View } from "react-native";
import { useAuth } from "@/context/AuthContext";
import { useLoad } from "@/hooks";
import type { Ingredient, UnitDefinitions } from "@/models/stock";
import { getUnitDefinitions, listIngredients } from "@/services/api/stockService";
import { colors } from "@/theme/colors";
import { RecipeLines, type RecipeTarget } from "../stock/RecipeLines";
import { menuStyles } from "./menuParts";

export type { RecipeTarget };

interface RecipeSourcesValue {
  ingredients: Ingredient[];
  units: UnitDefinitions | null;
}

const RecipeSourcesContext = createContext<RecipeSourcesValue | null>(null);

/**
 * False around a part of the editor that is not shown yet (a tab not opened so far): its recipes are
 * neither drawn nor loaded, so the editor asks for what it shows, not one recipe per option at once.
 */
export const RecipesShown = createContext(true);

/**
 * Loads the ingredients and the unit definitions once, as two independent requests, only when the
 * organisation has the stock feature. A failure gives no ingredient, or no units, without a message.
 */
export function RecipeSources({ children }: { children: ReactNode }) {
  const stock = useAuth().hasFeature("stock");
  const ingredients = useLoad<Ingredient[]>(
    () =>
      listIngredients().then(
        (list) => (Array.isArray(list) ? list : []),
        (): Ingredient[] => [],
      ),
    [],
    { initial: [], enabled: stock },
  );
  const units = useLoad<UnitDefinitions | null>(
    () =>
      getUnitDefinitions().then(
        (defs) => (defs && typeof defs === "object" ? defs : null),
        () => null,
      ),
    [],
    { initial: null, enabled: stock },
  );
  const value = useMemo(
    () => (stock ? { ingredients: ingredients.data, units: units.data } : null),
    [stock, ingredients.data, units.data],
  );
  return <RecipeSourcesContext.Provider value={value}>{children}</RecipeSourcesContext.Provider>;
}

export function RecipeSlot({
  title,
  target,
  onChanged,
}: {
  title: string;
  target: RecipeTarget;
  onChanged: () => void;
}) {
  const sources = useContext(RecipeSourcesContext);
  const shown = useContext(RecipesShown);
  const stock = useAuth().hasFeature("stock");
  if (!stock || !sources || !shown) return null;
  return (
    <View style={{ gap: 6 }} testID={`recipe-slot-${target.kind}`}>
      <Text style={target.kind === "item" ? menuStyles.sectionTitle : styles.optionTitle}>{title}</Text>
      <RecipeLines
        key={`${target.kind}:${target.id}`}
        target={target}
        ingredients={sources.ingredients}
        units={sources.units}
        onChanged={onChanged}
      />
    </View>
  );
}

const styles = StyleSheet.create({
  optionTitle: { fontSize: 13, fontWeight: "600", color: colors.palette.gray700 },
});
