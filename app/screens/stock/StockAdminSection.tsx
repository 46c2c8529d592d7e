/** The administration of the stock: ingredients (with the store's threshold and their composition) and suppliers. */
import { useState } from "react";
import { Pressable, StyleSheet, Text, View } from "react-native";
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
  type SupplierDraft,
  supplierBody,
  supplierDraft,
  thresholdPlan,
  withFamily,
} from "@/models/stockAdmin";
import { noMatchText, supplierContactLine } from "@/models/stockFormat";
import { UNIT_REQUIRED } from "@/models/stockMovement";
import { errorText, useAction, useLiveAction, useServerLoad, useSessionClient } from "@/queries/core";
import { ingredientsQuery, stockWrites, suppliersQuery, unitsQuery } from "@/queries/stock";
import { Alert } from "@/utils/Alert";
import { IngredientComponents } from "./RecipeLines";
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
  const { value: draft, setValue: setDraft, open: showDraft } = drafted;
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
      let id = d.id;
      try {
        if (id) {
          await stockWrites.updateIngredient(id, ingredientUpdateBody(d));
        } else {
          const created = await stockWrites.createIngredient(ingredientCreateBody(d));
          id = created.id;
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
      key: (d) => ["ingredient", d.id ?? "new", "save"],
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
                  onPress={() => setComposing((open) => (open === ingredient.id ? null : ingredient.id))}
                />
                <LinkButton
                  label="Éditer"
                  onPress={() => showDraft(draftFromIngredient(ingredient, units))}
                />
                <LinkButton
                  label="Suppr."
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
            onCancel={() => showDraft(null)}
            onSave={() => void save.run(draft)}
          />
        ) : (
          <View style={styles.newButton}>
            <LinkButtonOutlined
              label="+ Nouvel ingrédient"
              onPress={() => showDraft(newIngredientDraft(units))}
              testID="ingredient-new"
            />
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

function SupplierSection({ suppliers, onChanged }: { suppliers: Supplier[]; onChanged: () => void }) {
  // Each draft opened is its own: the save of an earlier one closes nothing of it.
  const drafted = useOpened<SupplierDraft>();
  const { value: draft, setValue: setDraftState, open: openDraft } = drafted;
  const draftBinding = useBinding(
    drafted.target,
    draft ? `Enregistrement du fournisseur ${draft.name.trim()} refusé` : null,
  );
  const section = useBinding("suppliers", null);
  const save = useAction(
    async (d: SupplierDraft) => {
      if (d.name.trim() === "") {
        Alert.alert("Validation", "Le nom du fournisseur est requis");
        return false;
      }
      if (d.id) await stockWrites.updateSupplier(d.id, supplierBody(d));
      else await stockWrites.createSupplier(supplierBody(d));
      onChanged();
      return true;
    },
    draftBinding,
    {
      key: (d) => ["supplier", d.id ?? "new", "save"],
      done: (saved) => {
        if (saved) openDraft(null);
      },
      failed: (thrown) => Alert.alert("Erreur", errorText(thrown, "Échec de l'enregistrement")),
    },
  );
  const remove = useAction(
    async (supplier: Supplier) => {
      await stockWrites.deleteSupplier(supplier.id);
      onChanged();
    },
    section,
    {
      key: (supplier) => ["supplier", supplier.id, "delete"],
      failed: (thrown) => Alert.alert("Erreur", errorText(thrown, "Échec de la suppression")),
      refusal: (supplier) => `Suppression du fournisseur ${supplier.name} refusée`,
    },
  );
  const askRemove = (supplier: Supplier) =>
    Alert.alert("Supprimer ce fournisseur ?", supplier.name, [
      { text: "Annuler", style: "cancel" },
      { text: "Supprimer", style: "destructive", onPress: () => void remove.run(supplier) },
    ]);
  const set = (key: keyof Omit<SupplierDraft, "id">) => (text: string) =>
    setDraftState((d) => (d ? { ...d, [key]: text } : d));

  return (
    <View testID="supplier-section">
      <Text style={stockStyles.sectionTitle}>Fournisseurs</Text>
      {suppliers.map((s) => (
        <View key={s.id} style={styles.row} testID={`supplier-row-${s.name}`}>
          <View style={styles.rowHead}>
            <View style={styles.rowText}>
              <Text style={styles.name}>{s.name}</Text>
              <Text style={stockStyles.muted}>{supplierContactLine(s)}</Text>
            </View>
            <View style={styles.links}>
              <LinkButton label="Éditer" onPress={() => openDraft(supplierDraft(s))} />
              <LinkButton
                label="Suppr."
                danger
                disabled={remove.pendingFor(s)}
                onPress={() => askRemove(s)}
              />
            </View>
          </View>
        </View>
      ))}
      {draft ? (
        <View style={styles.editor} testID="supplier-editor">
          <Field label="Nom" value={draft.name} onChange={set("name")} placeholder="Fournisseur X" />
          <Field
            label="Contact"
            value={draft.contactName}
            onChange={set("contactName")}
            placeholder="Nom du contact"
          />
          <Field
            label="Téléphone"
            value={draft.phone}
            onChange={set("phone")}
            placeholder="034 XX XXX XX"
            keyboardType="phone-pad"
          />
          <Field
            label="Email"
            value={draft.email}
            onChange={set("email")}
            placeholder="contact@fournisseur.mg"
            keyboardType="email-address"
            autoCapitalize="none"
          />
          <Field label="Adresse" value={draft.address} onChange={set("address")} placeholder="Adresse" />
          <View style={styles.editorActions}>
            <LinkButton label="Annuler" onPress={() => openDraft(null)} />
            <BusyButton
              label="Enregistrer"
              onPress={() => void save.run(draft)}
              busy={save.pendingFor(draft)}
              compact
              testID="supplier-save"
            />
          </View>
        </View>
      ) : (
        <View style={styles.newButton}>
          <LinkButtonOutlined
            label="+ Nouveau fournisseur"
            onPress={() => openDraft(supplierDraft())}
            testID="supplier-new"
          />
        </View>
      )}
    </View>
  );
}

function LinkButtonOutlined({
  label,
  onPress,
  testID,
}: {
  label: string;
  onPress: () => void;
  testID?: string;
}) {
  return (
    <Pressable accessibilityRole="button" onPress={onPress} style={styles.outlined} testID={testID}>
      <Text style={styles.outlinedText}>{label}</Text>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  row: {
    backgroundColor: STOCK_COLORS.card,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: STOCK_COLORS.border,
    padding: 12,
    marginBottom: 8,
    gap: 8,
  },
  rowHead: { flexDirection: "row", alignItems: "center", gap: 12 },
  rowText: { flex: 1, gap: 2 },
  name: { fontSize: 15, fontWeight: "700", color: STOCK_COLORS.text },
  links: { flexDirection: "row", gap: 14, alignItems: "center" },
  editor: {
    backgroundColor: STOCK_COLORS.card,
    borderRadius: 12,
    borderWidth: 1,
    borderColor: STOCK_COLORS.border,
    padding: 14,
    gap: 6,
    marginTop: 8,
  },
  editorActions: {
    flexDirection: "row",
    justifyContent: "flex-end",
    alignItems: "center",
    gap: 16,
    marginTop: 12,
  },
  newButton: { marginTop: 8, alignItems: "flex-start" },
  outlined: {
    borderWidth: 1,
    borderColor: STOCK_COLORS.brand,
    borderRadius: 10,
    paddingHorizontal: 14,
    paddingVertical: 9,
  },
  outlinedText: { color: STOCK_COLORS.brand, fontWeight: "700" },
  separator: { height: 1, backgroundColor: STOCK_COLORS.border, marginVertical: 20 },
});
