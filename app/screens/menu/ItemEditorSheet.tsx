/**
 * The article sheet: the article's fields, its recipe and cost, its option groups, and its per-store
 * prices and availability, saved together by "Enregistrer".
 */
import { useEffect, useRef, useState } from "react";
import { Text, View } from "react-native";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { type Live, useBinding } from "@/hooks";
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
import { catalogueWrites, itemOverridesQuery } from "@/queries/catalogue";
import { errorText, useLiveAction, usePendingWrite, useServerLoad, type WriteKey } from "@/queries/core";
import { configQuery } from "@/queries/settings";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";
import { CostMarginPanel } from "./CostMarginPanel";
import { ItemFields } from "./ItemFields";
import { bodyOrRefuse, FAILED, useMenu, useMenuActions, useModifierGroups } from "./menuActions";
import { ActionButton, MenuSheet, menuStyles, PlainButton } from "./menuParts";
import { RecipeSlot } from "./RecipeSlot";
import { StoreOverridesSection } from "./StoreOverridesSection";

/** What "Enregistrer" saves: the sheet's values as they were when it was pressed. */
interface SheetValues {
  form: ItemForm;
  isAvailable: boolean;
  drafts: StoreDrafts;
}

export function ItemEditorSheet(props: {
  item: MenuItem;
  categoryId: string;
  onClose: () => void;
  /** The screen's count of recipe changes (the article's or any option's); the cost reloads when it rises. */
  recipeChanges: number;
  onRecipeChanged: () => void;
}) {
  const { item, onClose } = props;
  const menu = useMenu().data;
  const modifierGroups = useModifierGroups().data;
  const config = useServerLoad(configQuery, { initial: null }).data;
  const { accessibleStores, loadAccessibleStores, activeStore } = usePos();
  const { currentUser, hasFeature } = useAuth();
  const actions = useMenuActions();
  // A sheet opened while its article's save still runs shows the values being saved.
  const saveKey: WriteKey = ["item", item.id, "save"];
  const saving = usePendingWrite<[SheetValues]>(saveKey)?.[0];
  const [form, setForm] = useState<ItemForm>(() => saving?.form ?? itemFormOf(item, props.categoryId));
  const [isAvailable, setAvailable] = useState(saving?.isAvailable ?? item.isAvailable);
  const [drafts, setDrafts] = useState<StoreDrafts>(() => saving?.drafts ?? {});
  const [draftsReady, setDraftsReady] = useState(false);
  const withOverride = useRef(new Set<string>());
  // A write's answer closes this sheet only while it is open: never the sheet of the next article.
  const sheet = useBinding(item.id, `Enregistrement de l'article ${item.name} refusé`);
  const removal = sheet.refusing(`Suppression de l'article ${item.name} refusée`);

  // The reachable stores are refreshed as the sheet opens; the article's own store values are read
  // beside them.
  // biome-ignore lint/correctness/useExhaustiveDependencies: once per opening
  useEffect(() => {
    void loadAccessibleStores().catch(() => undefined);
  }, []);
  const overrides = useServerLoad(itemOverridesQuery(item.id), {
    initial: null as StoreMenuOverride[] | null,
  });
  // The store values fill the fields once per opening: a reload after a save never overwrites what
  // was typed since (nor the values of a save still running).
  const filled = useRef(false);
  useEffect(() => {
    if (!overrides.data || filled.current) return;
    filled.current = true;
    const loaded = draftsOf(overrides.data);
    if (!saving) setDrafts(loaded.drafts);
    withOverride.current = loaded.withOverride;
    setDraftsReady(true);
  }, [overrides.data, saving]);
  const overridesFailed = overrides.error !== null && !draftsReady;

  const current = findItem(menu, item.id);
  const assigned = new Set((current?.modifiers ?? []).map((m) => m.modifierGroup.id));
  const stock = hasFeature("stock");
  const storeId = costStoreId(activeStore?.id, config?.defaultStoreId, accessibleStores);

  const save = useLiveAction(
    async (live: Live, values: SheetValues) => {
      const body = bodyOrRefuse(itemUpdateBody(values.form, values.isAvailable), actions.refuse);
      if (!body) return;
      // Stores are written only when their values were loaded; the plan is checked before anything is sent.
      const stores = draftsReady ? accessibleStores : [];
      const plan = storeSavePlan(stores, values.drafts, withOverride.current);
      if (!plan.ok) {
        actions.refuse(plan.error);
        return;
      }
      await actions.run(
        live,
        async () => {
          await catalogueWrites.updateItem(item.id, body);
          await runStorePlan(plan.steps, withOverride.current, {
            upsert: (id, overrideBody) => catalogueWrites.upsertStoreMenuOverride(id, item.id, overrideBody),
            remove: (id) => catalogueWrites.deleteStoreMenuOverride(id, item.id),
          });
        },
        { success: "Article mis à jour.", late: `Article « ${item.name} » mis à jour.`, onShown: onClose },
      );
    },
    sheet,
    { key: saveKey, failed: (thrown) => Alert.alert(brandName(), errorText(thrown, FAILED)) },
  );

  const remove = (live: Live) =>
    actions.run(live, () => catalogueWrites.deleteItem(item.id), {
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
                  writeKey={["item", item.id, "assign", group.id]}
                  on={sheet.refusing(
                    on
                      ? `Retrait du groupe ${group.name} de ${item.name} refusé`
                      : `Ajout du groupe ${group.name} à ${item.name} refusé`,
                  )}
                  action={() =>
                    actions.quiet(() =>
                      on
                        ? catalogueWrites.unassignModifier(item.id, group.id)
                        : catalogueWrites.assignModifier(item.id, { modifierGroupId: group.id }),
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
        <PlainButton
          label="Enregistrer"
          kind="filled"
          busy={save.busy}
          disabled={save.busy}
          onPress={() => void save.run({ form, isAvailable, drafts })}
          testID="sheet-save"
        />
        <PlainButton label="Annuler" onPress={onClose} />
        <ActionButton
          label="Supprimer"
          kind="danger"
          action={remove}
          on={removal}
          writeKey={["item", item.id, "delete"]}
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
