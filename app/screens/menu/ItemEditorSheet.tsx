/**
 * The article sheet: the article's fields, its recipe and cost, its option groups, and its per-store
 * prices and availability, saved together by "Enregistrer".
 */
import { useEffect, useRef, useState } from "react";
import { Text, View } from "react-native";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { usePym } from "@/context/PymContext";
import { type Live, useBinding, useLoad } from "@/hooks";
import type { MenuItem, StoreMenuOverride } from "@/models/catalogue";
import {
  costStoreId,
  draftsOf,
  findItem,
  type ItemForm,
  itemFormOf,
  itemUpdateBody,
  runStorePlan,
  type StoreDrafts,
  storeSavePlan,
} from "@/models/menuEditor";
import { assignModifier, deleteItem, unassignModifier, updateItem } from "@/services/api/pymService";
import {
  deleteStoreMenuOverride,
  getMenuItemStoreOverrides,
  upsertStoreMenuOverride,
} from "@/services/api/storeService";
import { CostMarginPanel } from "./CostMarginPanel";
import { ItemFields } from "./ItemFields";
import { bodyOrRefuse, useMenuActions } from "./menuActions";
import { ActionButton, MenuSheet, menuStyles, PlainButton } from "./menuParts";
import { RecipeSlot } from "./RecipeSlot";
import { StoreOverridesSection } from "./StoreOverridesSection";

export function ItemEditorSheet(props: {
  item: MenuItem;
  categoryId: string;
  onClose: () => void;
  /** The screen's count of recipe changes (the article's or any option's); the cost reloads when it rises. */
  recipeChanges: number;
  onRecipeChanged: () => void;
}) {
  const { item, onClose } = props;
  const pym = usePym();
  const menu = pym.menu ?? [];
  const modifierGroups = pym.modifierGroups ?? [];
  const config = pym.config;
  const { accessibleStores, loadAccessibleStores, activeStore } = usePos();
  const { currentUser, hasFeature } = useAuth();
  const actions = useMenuActions();
  const [form, setForm] = useState<ItemForm>(() => itemFormOf(item, props.categoryId));
  const [isAvailable, setAvailable] = useState(item.isAvailable);
  const [drafts, setDrafts] = useState<StoreDrafts>({});
  const [draftsReady, setDraftsReady] = useState(false);
  const withOverride = useRef(new Set<string>());
  // A write's answer closes this sheet only while it is open: never the sheet of the next article.
  const sheet = useBinding(item.id, `Enregistrement de l'article ${item.name} refusé`);
  const removal = sheet.refusing(`Suppression de l'article ${item.name} refusée`);

  // The store values: the reachable stores are refreshed first, then the article's overrides.
  const overrides = useLoad<StoreMenuOverride[] | null>(
    async () => {
      await loadAccessibleStores();
      return getMenuItemStoreOverrides(item.id);
    },
    [item.id],
    { initial: null },
  );
  useEffect(() => {
    if (!overrides.data) return;
    const loaded = draftsOf(overrides.data);
    setDrafts(loaded.drafts);
    withOverride.current = loaded.withOverride;
    setDraftsReady(true);
  }, [overrides.data]);
  const overridesFailed = overrides.error !== null;

  const current = findItem(menu, item.id);
  const assigned = new Set((current?.modifiers ?? []).map((m) => m.modifierGroup.id));
  const stock = hasFeature("stock");
  const storeId = costStoreId(activeStore?.id, config?.defaultStoreId, accessibleStores);

  const save = async (live: Live) => {
    const body = bodyOrRefuse(itemUpdateBody(form, isAvailable), actions.refuse);
    if (!body) return;
    // Stores are written only when their values were loaded; the plan is checked before anything is sent.
    const stores = overridesFailed ? [] : accessibleStores;
    const plan = storeSavePlan(stores, drafts, withOverride.current);
    if (!plan.ok) {
      actions.refuse(plan.error);
      return;
    }
    await actions.run(
      live,
      async () => {
        await updateItem(item.id, body);
        await runStorePlan(plan.steps, withOverride.current, {
          upsert: (id, overrideBody) => upsertStoreMenuOverride(id, item.id, overrideBody),
          remove: (id) => deleteStoreMenuOverride(id, item.id),
        });
      },
      { success: "Article mis à jour.", late: `Article « ${item.name} » mis à jour.`, onShown: onClose },
    );
  };

  const remove = (live: Live) =>
    actions.run(live, () => deleteItem(item.id), {
      success: "Article supprimé.",
      late: `Article « ${item.name} » supprimé.`,
      onShown: onClose,
    });

  return (
    <MenuSheet title={form.name.trim() ? form.name : "Article"} onClose={onClose} testID="item-sheet">
      <ItemFields form={form} onChange={setForm} menu={menu} target="item" testPrefix="sheet" />
      {stock ? (
        <RecipeSlot
          title="Recette (ingrédients)"
          target={{ kind: "item", id: item.id, name: form.name }}
          onChanged={props.onRecipeChanged}
        />
      ) : null}
      {currentUser?.role === "ADMIN" ? (
        <CostMarginPanel
          itemId={item.id}
          storeId={storeId}
          counter={props.recipeChanges}
          priceText={form.price}
          onApply={(price) => setForm((f) => ({ ...f, price }))}
        />
      ) : null}
      {current && modifierGroups.length > 0 ? (
        <View style={menuStyles.card}>
          <Text style={menuStyles.sectionTitle}>Modificateurs</Text>
          {modifierGroups.map((group) => {
            const on = assigned.has(group.id);
            return (
              <View key={group.id} style={menuStyles.spread}>
                <View style={menuStyles.grow}>
                  <Text style={menuStyles.name}>{group.name}</Text>
                  <Text style={menuStyles.small}>{`${group.options.length} option(s)`}</Text>
                </View>
                <ActionButton
                  label={on ? "Retirer" : "Ajouter"}
                  kind={on ? "outline" : "filled"}
                  small
                  testID={`assign-${group.name}`}
                  on={sheet.refusing(
                    on
                      ? `Retrait du groupe ${group.name} de ${item.name} refusé`
                      : `Ajout du groupe ${group.name} à ${item.name} refusé`,
                  )}
                  action={() =>
                    actions.quiet(() =>
                      on
                        ? unassignModifier(item.id, group.id)
                        : assignModifier(item.id, { modifierGroupId: group.id }),
                    )
                  }
                />
              </View>
            );
          })}
        </View>
      ) : null}
      {accessibleStores.length > 0 ? (
        <StoreOverridesSection
          stores={accessibleStores}
          drafts={drafts}
          onChange={(id, draft) => setDrafts((d) => ({ ...d, [id]: draft }))}
          loading={!draftsReady && !overridesFailed}
          failed={overridesFailed}
          priceText={form.price}
        />
      ) : null}
      <View style={menuStyles.row}>
        <PlainButton
          label={isAvailable ? "Disponible" : "Indisponible"}
          kind={isAvailable ? "outline" : "danger"}
          onPress={() => setAvailable((v) => !v)}
          testID="sheet-availability"
        />
        <ActionButton label="Enregistrer" kind="filled" action={save} on={sheet} testID="sheet-save" />
        <PlainButton label="Annuler" onPress={onClose} />
        <ActionButton
          label="Supprimer"
          kind="danger"
          action={remove}
          on={removal}
          confirm={{
            title: "Supprimer l'article",
            message: `Supprimer « ${item.name} » du menu ? Cette action est définitive.`,
          }}
          testID="sheet-delete"
        />
      </View>
    </MenuSheet>
  );
}
