/**
 * The two editors that tie the menu to the stock: the recipe of an article or an option, and the
 * composition of an ingredient made from others. Each is keyed by its target, so nothing typed for
 * one target (a chosen ingredient, a quantity) is ever saved against another.
 */
import { ActivityIndicator, Pressable, StyleSheet, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { useBinding } from "@/hooks";
import {
  firstUnit,
  type Ingredient,
  type IngredientComponent,
  type RecipeLine,
  type UnitDefinitions,
  unitsOf,
} from "@/models/stock";
import {
  componentCandidates,
  componentLineText,
  planComponent,
  planRecipeLine,
  recipeCandidates,
  recipeLineText,
} from "@/models/stockAdmin";
import { noMatchText } from "@/models/stockFormat";
import { errorText, type ServerQuery, useAction, useServerLoad, useSessionClient } from "@/queries/core";
import { compositionQuery, recipeQuery, stockWrites } from "@/queries/stock";
import { Alert } from "@/utils/Alert";
import { useDraft, useDraftValue } from "@/utils/formDraft";
import {
  ChoiceChip,
  LinkButton,
  LoadMore,
  NumberInput,
  SearchBox,
  STOCK_COLORS,
  UnitChips,
} from "./stockParts";
import { type SearchPaginate, useSearchPaginate } from "./useSearchPaginate";

export type RecipeTargetKind = "item" | "option";

export interface RecipeTarget {
  kind: RecipeTargetKind;
  id: string;
  /** Shown in the empty text (in the article sheet: the name as currently typed). */
  name: string;
}

export interface RecipeLinesProps {
  target: RecipeTarget;
  ingredients: Ingredient[];
  units: UnitDefinitions | null | undefined;
  onChanged?: () => void;
}

const RECIPE_CALLS = {
  item: {
    set: stockWrites.setMenuItemIngredient,
    remove: stockWrites.removeMenuItemIngredient,
  },
  option: {
    set: stockWrites.setModifierOptionIngredient,
    remove: stockWrites.removeModifierOptionIngredient,
  },
} as const;

/** The lines of a recipe or a composition, asked again after each change. */
function useLines<L>(query: ServerQuery<L[]>, onChanged: (() => void) | undefined) {
  const lines = useServerLoad(query, { initial: [] as L[], keepData: true });
  const client = useSessionClient();
  const changed = async () => {
    await client.invalidate(query.key);
    onChanged?.();
  };
  return { lines, changed };
}

/** What the box adding a recipe line holds. */
interface RecipeAddForm {
  chosen: Ingredient | null;
  quantityText: string;
  unit: string;
}

/** What the box adding a component holds. */
interface ComponentAddForm extends RecipeAddForm {
  perText: string;
  perUnit: string;
}

const FAILED_SAVE = {
  failed: (thrown: unknown) => Alert.alert("Erreur", errorText(thrown, "Impossible d'enregistrer")),
};
const FAILED_REMOVE = {
  failed: (thrown: unknown) => Alert.alert("Erreur", errorText(thrown, "Impossible de retirer cette ligne")),
};

/** The recipe of an article or an option: its lines, and the box to add one. */
export function RecipeLines(props: RecipeLinesProps) {
  return <RecipeLinesOf key={`${props.target.kind}:${props.target.id}`} {...props} />;
}

function RecipeLinesOf({ target, ingredients, units, onChanged }: RecipeLinesProps) {
  const calls = RECIPE_CALLS[target.kind];
  const { lines, changed } = useLines<RecipeLine>(recipeQuery(target.kind, target.id), onChanged);
  const recipeKey = ["recipe", target.kind, target.id] as const;
  // The line being added is kept under the recipe's adding, like its run: the editor opened again
  // while a line is on its way shows that line.
  const draft = useDraft<RecipeAddForm>([...recipeKey, "add", "form"], {
    chosen: null,
    quantityText: "",
    unit: "",
  });
  const { chosen, quantityText, unit } = useDraftValue(draft, (form) => form);
  const setChosen = (next: Ingredient | null) => draft.set({ chosen: next });
  const setQuantityText = (text: string) => draft.set({ quantityText: text });
  const setUnit = (next: string) => draft.set({ unit: next });
  const candidates = recipeCandidates(ingredients, lines.data);
  const search = useSearchPaginate(candidates, (i) => i.name);

  // The add box belongs to the ingredient chosen in it; the lines, to the recipe.
  const addBox = useBinding(
    chosen?.id ?? null,
    chosen ? `Ajout de ${chosen.name} à ${target.name} refusé` : null,
  );
  const recipe = useBinding("recipe", `Lien de ${target.name} refusé`);
  const add = useAction(
    async () => {
      const sent = draft.get();
      if (!sent.chosen) return false;
      const plan = planRecipeLine(sent.quantityText, sent.unit);
      if ("refused" in plan) {
        Alert.alert(plan.refused.title, plan.refused.message);
        return false;
      }
      await calls.set(target.id, sent.chosen.id, plan.quantity, sent.unit);
      draft.clearSent(sent);
      await changed();
      return true;
    },
    addBox,
    {
      ...FAILED_SAVE,
      key: [...recipeKey, "add"],
      done: (added) => {
        if (added) search.setQuery("");
      },
    },
  );
  const remove = useAction(
    async (line: RecipeLine) => {
      await calls.remove(target.id, line.ingredientId);
      await changed();
    },
    recipe,
    {
      ...FAILED_REMOVE,
      key: (line) => [...recipeKey, "remove", line.ingredientId],
      refusal: (line) => `Retrait de ${line.ingredient.name} de ${target.name} refusé`,
    },
  );
  const selfStocked = useAction(
    async () => {
      await stockWrites.linkMenuItemAsSelfStocked(target.id);
      await changed();
    },
    recipe,
    {
      key: [...recipeKey, "selfStocked"],
      failed: (thrown) => Alert.alert("Erreur", errorText(thrown, "Impossible de créer le lien")),
    },
  );
  const choose = (ingredient: Ingredient) =>
    draft.set({ chosen: ingredient, quantityText: "", unit: firstUnit(units, ingredient.unitFamily) });

  return (
    <View style={rl.box} testID={`recipe-${target.kind}-${target.id}`}>
      <ListState
        load={lines}
        empty={lines.data.length === 0}
        emptyText={<Text style={rl.empty}>Aucun ingrédient lié pour "{target.name}".</Text>}
        keepOnFailure
        spinnerColor={STOCK_COLORS.brand}
        testID="recipe-lines"
      >
        {lines.data.map((line) => (
          <LineRow
            key={line.ingredientId}
            text={recipeLineText(line)}
            busy={remove.pendingFor(line)}
            onRemove={() => void remove.run(line)}
          />
        ))}
      </ListState>
      {target.kind === "item" ? (
        <Pressable
          accessibilityRole="button"
          accessibilityState={{ disabled: selfStocked.busy, busy: selfStocked.busy }}
          disabled={selfStocked.busy}
          onPress={() => void selfStocked.run()}
          style={[rl.dashed, selfStocked.busy && rl.dimmed]}
        >
          {selfStocked.busy ? (
            <ActivityIndicator accessibilityLabel="En cours" color={STOCK_COLORS.brand} />
          ) : (
            <Text style={rl.dashedText}>
              Cet article est lui-même un produit stocké (ex. boisson en canette)
            </Text>
          )}
        </Pressable>
      ) : null}
      {chosen ? (
        <View style={rl.add}>
          <Text style={rl.bold}>{chosen.name}</Text>
          <QuantityOf
            ingredient={chosen}
            units={units}
            quantityText={quantityText}
            onQuantity={setQuantityText}
            unit={unit}
            onUnit={setUnit}
          />
          <AddActions busy={add.busy} onCancel={() => setChosen(null)} onAdd={() => void add.run()} />
        </View>
      ) : candidates.length > 0 ? (
        <Candidates title="Ajouter un ingrédient :" search={search} onChoose={choose} />
      ) : null}
    </View>
  );
}

export interface IngredientComponentsProps {
  parentIngredient: Ingredient;
  ingredients: Ingredient[];
  units: UnitDefinitions | null | undefined;
  onChanged?: () => void;
}

/** The composition of an ingredient: per batch of it, how much of each component it takes. */
export function IngredientComponents(props: IngredientComponentsProps) {
  return <IngredientComponentsOf key={props.parentIngredient.id} {...props} />;
}

function IngredientComponentsOf({
  parentIngredient: parent,
  ingredients,
  units,
  onChanged,
}: IngredientComponentsProps) {
  const { lines, changed } = useLines<IngredientComponent>(compositionQuery(parent.id), onChanged);
  // The component being added is kept under the composition's adding, like its run.
  const draft = useDraft<ComponentAddForm>(["composition", parent.id, "add", "form"], {
    chosen: null,
    perText: "1",
    perUnit: "",
    quantityText: "",
    unit: "",
  });
  const { chosen, perText, perUnit, quantityText, unit } = useDraftValue(draft, (form) => form);
  const setChosen = (next: Ingredient | null) => draft.set({ chosen: next });
  const setPerText = (text: string) => draft.set({ perText: text });
  const setPerUnit = (next: string) => draft.set({ perUnit: next });
  const setQuantityText = (text: string) => draft.set({ quantityText: text });
  const setUnit = (next: string) => draft.set({ unit: next });
  const candidates = componentCandidates(parent.id, ingredients, lines.data);
  const search = useSearchPaginate(candidates, (i) => i.name);

  const addBox = useBinding(
    chosen?.id ?? null,
    chosen ? `Ajout de ${chosen.name} à ${parent.name} refusé` : null,
  );
  const composition = useBinding("composition", null);
  const add = useAction(
    async () => {
      const sent = draft.get();
      if (!sent.chosen) return false;
      const plan = planComponent(sent.chosen.id, sent.perText, sent.perUnit, sent.quantityText, sent.unit);
      if ("refused" in plan) {
        Alert.alert(plan.refused.title, plan.refused.message);
        return false;
      }
      await stockWrites.setIngredientComponent(parent.id, plan.body);
      draft.clearSent(sent);
      await changed();
      return true;
    },
    addBox,
    { ...FAILED_SAVE, key: ["composition", parent.id, "add"] },
  );
  const remove = useAction(
    async (line: IngredientComponent) => {
      await stockWrites.removeIngredientComponent(parent.id, line.componentIngredientId);
      await changed();
    },
    composition,
    {
      ...FAILED_REMOVE,
      key: (line) => ["composition", parent.id, "remove", line.componentIngredientId],
      refusal: (line) => `Retrait de ${line.componentIngredient.name} de ${parent.name} refusé`,
    },
  );
  const choose = (ingredient: Ingredient) =>
    draft.set({
      chosen: ingredient,
      perText: "1",
      perUnit: firstUnit(units, parent.unitFamily),
      quantityText: "",
      unit: firstUnit(units, ingredient.unitFamily),
    });

  return (
    <View style={rl.box} testID={`composition-${parent.id}`}>
      <Text style={rl.title}>Composition de "{parent.name}"</Text>
      <ListState
        load={lines}
        empty={lines.data.length === 0}
        emptyText={
          <Text style={rl.empty}>
            Aucune recette définie — "{parent.name}" est traité comme un ingrédient brut classique.
          </Text>
        }
        keepOnFailure
        spinnerColor={STOCK_COLORS.brand}
        testID="composition-lines"
      >
        {lines.data.map((line) => (
          <LineRow
            key={line.componentIngredientId}
            text={componentLineText(line)}
            busy={remove.pendingFor(line)}
            onRemove={() => void remove.run(line)}
          />
        ))}
      </ListState>
      {chosen ? (
        <View style={rl.add}>
          <Text style={rl.bold}>+ {chosen.name}</Text>
          <Text style={rl.label}>Pour produire :</Text>
          <View style={rl.chips}>
            <NumberInput label="Quantité produite" value={perText} onChange={setPerText} narrow />
            <UnitChips units={unitsOf(units, parent.unitFamily)} value={perUnit} onChange={setPerUnit} />
            <Text style={rl.of}>de {parent.name}</Text>
          </View>
          <Text style={rl.label}>Il faut :</Text>
          <QuantityOf
            ingredient={chosen}
            units={units}
            quantityText={quantityText}
            onQuantity={setQuantityText}
            unit={unit}
            onUnit={setUnit}
          />
          <AddActions busy={add.busy} onCancel={() => setChosen(null)} onAdd={() => void add.run()} />
        </View>
      ) : candidates.length > 0 ? (
        <Candidates title="Ajouter un composant :" search={search} onChoose={choose} />
      ) : null}
    </View>
  );
}

/** How much of the chosen ingredient a line takes: the quantity and its unit. */
function QuantityOf(props: {
  ingredient: Ingredient;
  units: UnitDefinitions | null | undefined;
  quantityText: string;
  onQuantity: (text: string) => void;
  unit: string;
  onUnit: (unit: string) => void;
}) {
  const { ingredient } = props;
  return (
    <View style={rl.chips}>
      <NumberInput
        label={`Quantité de ${ingredient.name}`}
        value={props.quantityText}
        onChange={props.onQuantity}
        placeholder="Quantité"
      />
      <UnitChips
        units={unitsOf(props.units, ingredient.unitFamily)}
        value={props.unit}
        onChange={props.onUnit}
      />
    </View>
  );
}

function LineRow({ text, busy, onRemove }: { text: string; busy: boolean; onRemove: () => void }) {
  return (
    <View style={rl.line}>
      <Text style={rl.lineText}>{text}</Text>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel={`Retirer ${text}`}
        accessibilityState={{ disabled: busy }}
        disabled={busy}
        onPress={onRemove}
        hitSlop={8}
      >
        <Text style={rl.remove}>✕</Text>
      </Pressable>
    </View>
  );
}

function Candidates({
  title,
  search,
  onChoose,
}: {
  title: string;
  search: SearchPaginate<Ingredient>;
  onChoose: (ingredient: Ingredient) => void;
}) {
  return (
    <View style={rl.candidates}>
      <Text style={rl.label}>{title}</Text>
      {search.searchable ? <SearchBox value={search.query} onChange={search.setQuery} /> : null}
      {search.totalFiltered === 0 ? (
        <Text style={rl.empty}>{noMatchText(search.query)}</Text>
      ) : (
        <View style={rl.chips}>
          {search.visibleItems.map((i) => (
            <ChoiceChip key={i.id} label={`+ ${i.name}`} chosen={false} onPress={() => onChoose(i)} />
          ))}
        </View>
      )}
      {search.hasMore ? <LoadMore onPress={search.loadMore} /> : null}
    </View>
  );
}

function AddActions({ busy, onCancel, onAdd }: { busy: boolean; onCancel: () => void; onAdd: () => void }) {
  return (
    <View style={rl.actions}>
      <LinkButton label="Annuler" onPress={onCancel} />
      <Pressable
        accessibilityRole="button"
        accessibilityLabel="Ajouter"
        accessibilityState={{ disabled: busy, busy }}
        disabled={busy}
        onPress={onAdd}
        hitSlop={6}
      >
        {busy ? (
          <ActivityIndicator accessibilityLabel="En cours" color={STOCK_COLORS.brand} />
        ) : (
          <Text style={rl.addText}>Ajouter</Text>
        )}
      </Pressable>
    </View>
  );
}

export const rl = StyleSheet.create({
  box: {
    backgroundColor: STOCK_COLORS.page,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: STOCK_COLORS.border,
    padding: 12,
    gap: 8,
  },
  title: { fontSize: 14, fontWeight: "700", color: STOCK_COLORS.text },
  empty: { color: STOCK_COLORS.muted, fontSize: 13, fontStyle: "italic" },
  line: { flexDirection: "row", alignItems: "center", gap: 10 },
  lineText: { flex: 1, fontSize: 14, color: STOCK_COLORS.text },
  remove: { color: STOCK_COLORS.red, fontSize: 16, fontWeight: "800" },
  dashed: {
    borderWidth: 1,
    borderStyle: "dashed",
    borderColor: STOCK_COLORS.faint,
    borderRadius: 8,
    paddingVertical: 8,
    paddingHorizontal: 10,
    alignItems: "center",
  },
  dashedText: { color: STOCK_COLORS.body, fontSize: 13 },
  dimmed: { opacity: 0.5 },
  add: {
    backgroundColor: STOCK_COLORS.card,
    borderRadius: 8,
    borderWidth: 1,
    borderColor: STOCK_COLORS.border,
    padding: 10,
    gap: 8,
  },
  bold: { fontWeight: "800", color: STOCK_COLORS.text },
  label: { fontSize: 12, fontWeight: "700", color: STOCK_COLORS.muted },
  of: { color: STOCK_COLORS.body, fontSize: 13 },
  chips: { flexDirection: "row", flexWrap: "wrap", alignItems: "center", gap: 8 },
  candidates: { gap: 6 },
  actions: { flexDirection: "row", justifyContent: "flex-end", alignItems: "center", gap: 18 },
  addText: { color: STOCK_COLORS.brand, fontWeight: "800", fontSize: 14 },
});
