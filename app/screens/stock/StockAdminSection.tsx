/** The administration of the stock: ingredients (with the store's threshold and their composition) and suppliers. */
import { useRef, useState } from "react";
import { Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { RadioGroup } from "@/components/RadioGroup";
import { useBinding, useOpened } from "@/hooks";
import {
  type Ingredient,
  type Supplier,
  UNIT_FAMILIES,
  UNIT_FAMILY_LABELS,
  type UnitDefinitions,
  unitsOf,
} from "@/models/stock";
import {
  draftFromIngredient,
  type IngredientDraft,
  ingredientCreateBody,
  ingredientUpdateBody,
  newIngredientDraft,
  recordHolds,
  thresholdPlan,
  withFamily,
} from "@/models/stockAdmin";
import { noMatchText } from "@/models/stockFormat";
import { UNIT_REQUIRED } from "@/models/stockMovement";
import {
  errorText,
  useAction,
  useIntent,
  useLiveAction,
  useServerLoad,
  useSessionClient,
  type WriteKey,
} from "@/queries/core";
import { recordedBody } from "@/queries/sentWords";
import { ingredientsQuery, stockWrites, suppliersQuery, unitsQuery } from "@/queries/stock";
import { Alert } from "@/utils/Alert";
import { useDraft } from "@/utils/formDraft";
import { LinkButtonOutlined, adminStyles as styles } from "./adminParts";
import { IngredientComponents } from "./RecipeLines";
import { SupplierSection } from "./SupplierSection";
import {
  BusyButton,
  ChoiceChip,
  Field,
  LinkButton,
  LoadMore,
  NumberInput,
  SearchBox,
  STOCK_COLORS,
  stockStyles,
  UnitChips,
} from "./stockParts";
import { useSearchPaginate } from "./useSearchPaginate";

/** The save of the new ingredient's draft: its run and its intent share this key. */
const NEW_INGREDIENT: WriteKey = ["ingredient", "new", "save"];

export function StockAdminSection({ storeId, onChanged }: { storeId: string; onChanged?: () => void }) {
  // Three loads of the session, each with its own failure; the recipe editors read the same ones.
  const ingredientsLoad = useServerLoad(ingredientsQuery, { initial: [] as Ingredient[] });
  const suppliersLoad = useServerLoad(suppliersQuery, { initial: [] as Supplier[] });
  const unitsLoad = useServerLoad(unitsQuery, { initial: null as UnitDefinitions | null });
  const ingredients = ingredientsLoad.data;
  const suppliers = suppliersLoad.data;
  const units = unitsLoad.data;
  const lists = {
    error: ingredientsLoad.error ?? suppliersLoad.error ?? unitsLoad.error,
    loading: ingredientsLoad.loading || suppliersLoad.loading || unitsLoad.loading,
    reload: () => {
      if (ingredientsLoad.error !== null) ingredientsLoad.reload();
      if (suppliersLoad.error !== null) suppliersLoad.reload();
      if (unitsLoad.error !== null) unitsLoad.reload();
    },
  };
  const loaded = ingredientsLoad.loaded || suppliersLoad.loaded;
  const client = useSessionClient();
  const search = useSearchPaginate(ingredients, (i) => i.name);
  // Each draft opened is its own: a save of an earlier draft fills or closes nothing of it.
  const drafted = useOpened<IngredientDraft>();
  const { value: draft, setValue: setOpenDraft, open: showDraft } = drafted;
  // The new ingredient's form as typed is kept in the session's store: reopened (the section left
  // and come back to, the form closed) while nothing made it yet, or while its save runs, it shows
  // what was typed. Its save recorded, or "Annuler" pressed while none runs, empties it.
  const keptNew = useDraft<{ form: IngredientDraft | null }>(["ingredient", "new"], { form: null });
  const setDraft = (
    next: IngredientDraft | null | ((open: IngredientDraft | null) => IngredientDraft | null),
  ) =>
    setOpenDraft((open) => {
      const value = typeof next === "function" ? next(open) : next;
      if (value && !value.id) keptNew.set({ form: value });
      return value;
    });
  const openNew = () => showDraft(keptNew.get().form ?? newIngredientDraft(units));
  const draftBinding = useBinding(
    drafted.target,
    draft ? `Enregistrement de ${draft.name.trim()} refusé` : null,
  );
  const section = useBinding("ingredients", null);
  const [composing, setComposing] = useState<string | null>(null);
  const reload = () => {
    void client.invalidate(ingredientsQuery.key);
    void client.invalidate(suppliersQuery.key);
  };
  const changed = () => {
    reload();
    onChanged?.();
  };

  // One ingredient made per intent, kept in the session until its outcome is known: pressed again
  // after a lost answer, the creation is read back and told, never made twice; the press then goes
  // on with the ingredient found (what the draft now holds, its threshold).
  const made = useRef<Ingredient | null>(null);
  const creation = useIntent(NEW_INGREDIENT, {
    recorded: (answer) => {
      made.current = recordedBody<Ingredient>(answer);
      const name = made.current?.name ?? draft?.name.trim() ?? "";
      Alert.alert("Ingrédient créé", `L'ingrédient « ${name} » est créé.`);
      changed();
    },
  });
  const create = async (d: IngredientDraft): Promise<string | null> => {
    const body = ingredientCreateBody(d);
    made.current = null;
    const created = await creation.send(body, (key) => stockWrites.createIngredient(body, key));
    if (created) return created.id;
    const recorded = made.current as Ingredient | null;
    if (!recorded?.id) return null;
    if (!recordHolds(recorded, body))
      await stockWrites.updateIngredient(recorded.id, ingredientUpdateBody(d));
    return recorded.id;
  };

  // A draft given the id of the ingredient it just made takes it only while it is still the one open.
  const save = useLiveAction(
    async (live, d: IngredientDraft) => {
      if (d.name.trim() === "") {
        Alert.alert("Validation", "Le nom de l'ingrédient est requis");
        return;
      }
      const threshold = thresholdPlan(d.threshold);
      if (threshold && "refused" in threshold) {
        Alert.alert(threshold.refused.title, threshold.refused.message);
        return;
      }
      if (threshold && !d.thresholdUnit) {
        Alert.alert(UNIT_REQUIRED.title, UNIT_REQUIRED.message);
        return;
      }
      let id = d.id ?? null;
      try {
        if (id) {
          await stockWrites.updateIngredient(id, ingredientUpdateBody(d));
        } else {
          id = await create(d);
          if (id === null) return;
          // Made: the new ingredient's form has done its work, whether or not it is still shown.
          keptNew.reset();
          // From here on the draft edits the ingredient just made: a retry updates it.
          const madeId = id;
          if (live()) setDraft((open) => (open ? { ...open, id: madeId } : open));
        }
        if (threshold)
          await stockWrites.setLowStockThreshold({
            storeId,
            ingredientId: id,
            threshold: threshold.set,
            unit: d.thresholdUnit,
          });
      } catch (thrown) {
        // An ingredient made before its threshold was refused stays made: the list shows it.
        if (id && !d.id) changed();
        throw thrown;
      }
      if (live()) setDraft(null);
      changed();
    },
    draftBinding,
    {
      key: (d) => (d.id ? ["ingredient", d.id, "save"] : NEW_INGREDIENT),
      failed: (thrown) => Alert.alert("Erreur", errorText(thrown, "Échec de l'enregistrement")),
    },
  );

  const remove = useAction(
    async (ingredient: Ingredient) => {
      await stockWrites.deleteIngredient(ingredient.id);
      setComposing((open) => (open === ingredient.id ? null : open));
      changed();
    },
    section,
    {
      key: (ingredient) => ["ingredient", ingredient.id, "delete"],
      failed: (thrown) => Alert.alert("Erreur", errorText(thrown, "Échec de la suppression")),
      refusal: (ingredient) => `Suppression de ${ingredient.name} refusée`,
    },
  );
  const askRemove = (ingredient: Ingredient) =>
    Alert.alert(
      "Supprimer cet ingrédient ?",
      `"${ingredient.name}" et toutes ses recettes/stocks liés seront supprimés.`,
      [
        { text: "Annuler", style: "cancel" },
        { text: "Supprimer", style: "destructive", onPress: () => void remove.run(ingredient) },
      ],
    );

  return (
    <View testID="stock-admin">
      <Text style={stockStyles.sectionTitle}>Ingrédients</Text>
      {/* A failed load says so; the lists of the last load that came stay under it. */}
      <ListState
        load={lists}
        empty={!loaded}
        keepOnFailure
        spinnerColor={STOCK_COLORS.brand}
        testID="stock-admin-lists"
      >
        {search.searchable ? <SearchBox value={search.query} onChange={search.setQuery} /> : null}
        {ingredients.length > 0 && search.totalFiltered === 0 ? (
          <Text style={stockStyles.empty}>{noMatchText(search.query)}</Text>
        ) : null}
        {search.visibleItems.map((ingredient) => (
          <View key={ingredient.id} style={styles.row} testID={`ingredient-row-${ingredient.name}`}>
            <View style={styles.rowHead}>
              <View style={styles.rowText}>
                <Text style={styles.name}>{ingredient.name}</Text>
                <Text style={stockStyles.muted}>
                  {UNIT_FAMILY_LABELS[ingredient.unitFamily] ?? ingredient.unitFamily}
                  {ingredient.supplier ? ` · 🚚 ${ingredient.supplier.name}` : ""}
                </Text>
              </View>
              <View style={styles.links}>
                <LinkButton
                  label="Composition"
                  name={`Composition de ${ingredient.name}`}
                  expanded={composing === ingredient.id}
                  onPress={() => setComposing((open) => (open === ingredient.id ? null : ingredient.id))}
                />
                <LinkButton
                  label="Éditer"
                  name={`Éditer ${ingredient.name}`}
                  onPress={() => showDraft(draftFromIngredient(ingredient, units))}
                />
                <LinkButton
                  label="Suppr."
                  name={`Supprimer ${ingredient.name}`}
                  danger
                  disabled={remove.pendingFor(ingredient)}
                  onPress={() => askRemove(ingredient)}
                />
              </View>
            </View>
            {composing === ingredient.id ? (
              <IngredientComponents
                key={ingredient.id}
                parentIngredient={ingredient}
                ingredients={ingredients}
                units={units}
                onChanged={reload}
              />
            ) : null}
          </View>
        ))}
        {search.hasMore ? <LoadMore onPress={search.loadMore} /> : null}

        {draft ? (
          <IngredientEditor
            draft={draft}
            suppliers={suppliers}
            units={units}
            busy={save.pendingFor(draft)}
            onChange={setDraft}
            onCancel={() => {
              if (!draft.id && !save.pendingFor(draft)) keptNew.reset();
              showDraft(null);
            }}
            onSave={() => void save.run(draft)}
          />
        ) : (
          <View style={styles.newButton}>
            <LinkButtonOutlined label="+ Nouvel ingrédient" onPress={openNew} testID="ingredient-new" />
          </View>
        )}

        <View style={styles.separator} />
        <SupplierSection suppliers={suppliers} onChanged={changed} />
      </ListState>
    </View>
  );
}

function IngredientEditor({
  draft,
  suppliers,
  units,
  busy,
  onChange,
  onCancel,
  onSave,
}: {
  draft: IngredientDraft;
  suppliers: Supplier[];
  units: UnitDefinitions | null;
  busy: boolean;
  onChange: (draft: IngredientDraft) => void;
  onCancel: () => void;
  onSave: () => void;
}) {
  return (
    <View style={styles.editor} testID="ingredient-editor">
      <Field
        label="Nom"
        value={draft.name}
        onChange={(name) => onChange({ ...draft, name })}
        placeholder="Lait, Farine, Coca…"
        testID="ingredient-name"
      />
      <Text style={stockStyles.label}>Type d'unité</Text>
      <RadioGroup label="Type d'unité" style={stockStyles.chips}>
        {UNIT_FAMILIES.map((family) => (
          <ChoiceChip
            key={family}
            label={UNIT_FAMILY_LABELS[family]}
            chosen={draft.unitFamily === family}
            onPress={() => onChange(withFamily(draft, family, units))}
          />
        ))}
      </RadioGroup>
      <Text style={stockStyles.label}>Fournisseur (optionnel)</Text>
      <RadioGroup label="Fournisseur (optionnel)" style={stockStyles.chips}>
        <ChoiceChip
          label="Aucun"
          chosen={draft.supplierId === null}
          onPress={() => onChange({ ...draft, supplierId: null })}
        />
        {suppliers.map((s) => (
          <ChoiceChip
            key={s.id}
            label={s.name}
            chosen={draft.supplierId === s.id}
            onPress={() => onChange({ ...draft, supplierId: s.id })}
          />
        ))}
      </RadioGroup>
      <Text style={stockStyles.label}>Seuil d'alerte stock faible (optionnel)</Text>
      <View style={stockStyles.chips}>
        <NumberInput
          label="Seuil d'alerte stock faible"
          value={draft.threshold}
          onChange={(threshold) => onChange({ ...draft, threshold })}
          placeholder="Ex : 5"
          testID="ingredient-threshold"
        />
        <UnitChips
          units={unitsOf(units, draft.unitFamily)}
          value={draft.thresholdUnit}
          onChange={(thresholdUnit) => onChange({ ...draft, thresholdUnit })}
        />
      </View>
      <View style={styles.editorActions}>
        <LinkButton label="Annuler" onPress={onCancel} />
        <BusyButton label="Enregistrer" onPress={onSave} busy={busy} compact testID="ingredient-save" />
      </View>
    </View>
  );
}
