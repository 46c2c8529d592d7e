/** Tab "Modificateurs": option groups, their options and where they are assigned. */
import { useRef, useState } from "react";
import { Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { useAuth } from "@/context/AuthContext";
import { type Live, useBinding } from "@/hooks";
import type { ModifierGroup, ModifierOption, ModifierOptionAddBody } from "@/models/catalogue";
import type { IntentKey } from "@/models/intentKey";
import {
  emptyGroupForm,
  emptyOptionForm,
  formatListPrice,
  type GroupForm,
  groupBody,
  groupFormOf,
  groupSummary,
  type OptionForm,
  optionBody,
} from "@/models/menuEditor";
import { catalogueWrites } from "@/queries/catalogue";
import { errorText, useLiveAction } from "@/queries/core";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";
import { FAILED, useCreation, useMenuActions, useModifierGroups } from "./menuActions";
import { ActionButton, MenuField, MenuSwitch, menuStyles, PlainButton } from "./menuParts";
import { RecipeSlot } from "./RecipeSlot";
import { CardHeading, EditingButtons, NewRecordBox, useCardEditing, useNewRecordForm } from "./recordCards";

/** `editing`: the fields of a group being edited, whose name field reads "Nom du groupe". */
function GroupFields({
  form,
  onChange,
  editing = false,
}: {
  form: GroupForm;
  onChange: (f: GroupForm) => void;
  editing?: boolean;
}) {
  return (
    <>
      <MenuField
        label={editing ? "Nom du groupe" : "Nom (ex: Suppléments, Format)"}
        value={form.name}
        onChange={(name) => onChange({ ...form, name })}
        testID="group-name"
      />
      <MenuSwitch
        label="Obligatoire (le client doit choisir dans ce groupe)"
        value={form.required}
        onChange={(required) => onChange({ ...form, required })}
      />
      <MenuSwitch
        label="Choix multiple (plusieurs options à la fois)"
        value={form.multiSelect}
        onChange={(multiSelect) => onChange({ ...form, multiSelect })}
      />
      <MenuField
        label="Qté max par option (vide = illimité)"
        value={form.maxPerOption}
        onChange={(maxPerOption) => onChange({ ...form, maxPerOption })}
        keyboardType="number-pad"
      />
    </>
  );
}

function OptionRow(props: {
  group: ModifierGroup;
  option: ModifierOption;
  stock: boolean;
  onRecipeChanged: () => void;
}) {
  const { group, option, stock } = props;
  const actions = useMenuActions();
  const row = useBinding(option.id, `Suppression de l'option ${option.name} refusée`);
  const switched = row.refusing(`Modification de l'option ${option.name} refusée`);
  const delivery = useLiveAction(
    (live, next: boolean) =>
      actions.run(
        live,
        () => catalogueWrites.updateModifierOption(group.id, option.id, { availableForDelivery: next }),
        {
          success: next ? "Marqué livrable." : "Marqué non livrable.",
        },
      ),
    switched,
    {
      key: ["option", option.id, "delivery"],
      failed: (thrown) => Alert.alert(brandName(), errorText(thrown, FAILED)),
    },
  );
  return (
    <View style={{ gap: 6 }}>
      <View style={menuStyles.spread}>
        <Text style={[menuStyles.grow, { fontSize: 14 }]} numberOfLines={1}>
          {option.name}
          {option.priceAdjustment > 0 ? (
            <Text style={menuStyles.hint}>{`  +${formatListPrice(option.priceAdjustment)}`}</Text>
          ) : null}
        </Text>
        <View style={{ width: 170 }}>
          <MenuSwitch
            label={option.availableForDelivery ? "Livrable" : "Non livrable"}
            labelColor={option.availableForDelivery ? colors.palette.leaf600 : colors.palette.red600}
            value={option.availableForDelivery}
            disabled={delivery.busy}
            onChange={(next) => void delivery.run(next)}
          />
        </View>
        <ActionButton
          label="Retirer"
          small
          kind="danger"
          on={row}
          writeKey={["option", option.id, "delete"]}
          action={(live) =>
            actions.run(live, () => catalogueWrites.deleteModifierOption(group.id, option.id), {
              success: "Option supprimée.",
            })
          }
        />
      </View>
      {stock ? (
        <RecipeSlot
          title="Ingrédients"
          target={{ kind: "option", id: option.id, name: option.name }}
          onChanged={props.onRecipeChanged}
        />
      ) : null}
    </View>
  );
}

function OptionAdder({ group, onClose }: { group: ModifierGroup; onClose: () => void }) {
  const actions = useMenuActions();
  // Kept under the group's adding: the adder closed and opened again while an option is on its way
  // shows the option being added.
  const { form, current, setForm, emptyIfSent } = useNewRecordForm<OptionForm>(
    ["option", `new-${group.id}`, "form"],
    emptyOptionForm,
  );
  // The form a recorded adding left: still shown, nothing was typed since.
  const emptied = useRef<OptionForm | null>(null);
  const madeFrom = (sent: OptionForm) => {
    const next = emptyOptionForm();
    if (emptyIfSent(sent, next)) emptied.current = next;
  };
  // The adder is shown for one group at a time: closed, its answer closes nothing opened since.
  const adder = useBinding(group.id, `Ajout de l'option ${form.name.trim()} à ${group.name} refusé`);
  const addOption = useCreation(
    ["option", `new-${group.id}`, "create"],
    (name) => `L'option « ${name ?? form.name.trim()} » est ajoutée à ${group.name}.`,
    (body: ModifierOptionAddBody, key: IntentKey) => catalogueWrites.addModifierOption(group.id, body, key),
    madeFrom,
  );
  const add = (live: Live) => {
    const sent = current();
    return actions.send(live, optionBody(sent), (body) => addOption(body, sent), {
      success: "Option ajoutée.",
      // Closed only when nothing was typed since the press.
      onShown: () => {
        if (current() === emptied.current) onClose();
      },
    });
  };
  return (
    <View style={[menuStyles.card, { backgroundColor: colors.palette.gray50 }]}>
      <MenuField
        label="Nom option"
        value={form.name}
        onChange={(name) => setForm({ ...form, name })}
        testID="option-name"
      />
      <MenuField
        label="Supplément prix (0 = inclus)"
        value={form.priceAdjustment}
        onChange={(priceAdjustment) => setForm({ ...form, priceAdjustment })}
        keyboardType="decimal-pad"
        testID="option-price"
      />
      <MenuField
        label="URL image (optionnel)"
        value={form.imageUrl}
        onChange={(imageUrl) => setForm({ ...form, imageUrl })}
        autoCapitalize="none"
      />
      <MenuSwitch
        label={form.availableForDelivery ? "🛵 Disponible en livraison" : "🚫 Non disponible en livraison"}
        value={form.availableForDelivery}
        onChange={(availableForDelivery) => setForm({ ...form, availableForDelivery })}
      />
      <View style={menuStyles.row}>
        <ActionButton
          label="Ajouter"
          kind="filled"
          action={add}
          on={adder}
          writeKey={["option", `new-${group.id}`, "create"]}
          testID="option-add"
        />
        <PlainButton label="Annuler" onPress={onClose} />
      </View>
    </View>
  );
}

function GroupCard(props: {
  group: ModifierGroup;
  editing: boolean;
  onEdit: (editing: boolean) => void;
  adderOpen: boolean;
  onAdder: (open: boolean) => void;
  stock: boolean;
  onRecipeChanged: () => void;
}) {
  const { group } = props;
  const actions = useMenuActions();
  const [form, setForm] = useState<GroupForm>(() => groupFormOf(group));
  const editing = useCardEditing(props.editing, {
    save: `Enregistrement du groupe ${group.name} refusé`,
    remove: `Suppression du groupe ${group.name} refusée`,
  });
  const save = (live: Live) =>
    actions.send(live, groupBody(form), (body) => catalogueWrites.updateModifierGroup(group.id, body), {
      success: "Groupe mis à jour.",
      onShown: () => props.onEdit(false),
    });
  const remove = (live: Live) =>
    actions.run(live, () => catalogueWrites.deleteModifierGroup(group.id), {
      success: "Groupe supprimé.",
      onShown: () => props.onEdit(false),
    });

  return (
    <View style={menuStyles.card} testID={`group-card-${group.name}`}>
      {props.editing ? (
        <>
          <Text style={[menuStyles.name, menuStyles.dimmed]}>{group.name}</Text>
          <GroupFields form={form} onChange={setForm} editing />
          <EditingButtons
            record={["group", group.id]}
            editing={editing}
            save={save}
            saveTestID="group-save"
            remove={remove}
            confirm={{
              title: "Supprimer le groupe",
              message: `Supprimer le groupe « ${group.name} » et ses options ? Il sera retiré de chaque article.`,
            }}
            onCancel={() => props.onEdit(false)}
          />
        </>
      ) : (
        <>
          <View style={menuStyles.spread}>
            <CardHeading
              name={group.name}
              hint={groupSummary(group)}
              onEdit={() => {
                setForm(groupFormOf(group));
                props.onEdit(true);
              }}
            />
          </View>
          <Text style={menuStyles.small}>
            {(group.items ?? []).length === 0
              ? "Aucun article assigné"
              : `Assigné à :\n${(group.items ?? []).map((i) => `· ${i.menuItem.name}`).join("\n")}`}
          </Text>
        </>
      )}
      {group.options.map((option) => (
        <OptionRow
          key={option.id}
          group={group}
          option={option}
          stock={props.stock}
          onRecipeChanged={props.onRecipeChanged}
        />
      ))}
      {props.adderOpen ? (
        <OptionAdder group={group} onClose={() => props.onAdder(false)} />
      ) : (
        <View style={menuStyles.row}>
          <PlainButton label="+ Ajouter une option" small onPress={() => props.onAdder(true)} />
        </View>
      )}
    </View>
  );
}

export function ModifierGroupEditor({ onRecipeChanged }: { onRecipeChanged: () => void }) {
  const groupsLoad = useModifierGroups();
  const modifierGroups = groupsLoad.data;
  const { hasFeature } = useAuth();
  const actions = useMenuActions();
  const { form, current, setForm, emptyIfSent } = useNewRecordForm<GroupForm>(
    ["group", "new", "form"],
    emptyGroupForm,
  );
  const [editing, setEditing] = useState<string | null>(null);
  const [adder, setAdder] = useState<string | null>(null);
  const stock = hasFeature("stock");

  const creation = useBinding("new-group", `Création du groupe ${form.name.trim()} refusée`);
  const createGroup = useCreation(
    ["group", "new", "create"],
    (name) => `Le groupe « ${name ?? form.name.trim()} » est créé.`,
    catalogueWrites.createModifierGroup,
    emptyIfSent,
  );
  const create = (live: Live) => {
    const sent = current();
    // Emptied once recorded, whether or not the editor is still shown; what was typed since stays.
    return actions.send(live, groupBody(sent), (made) => createGroup(made, sent), {
      success: "Groupe créé.",
    });
  };

  return (
    <View style={{ gap: 12 }}>
      <NewRecordBox
        title="Nouveau groupe de modificateurs"
        testID="new-group"
        label="Créer le groupe"
        create={create}
        on={creation}
        writeKey={["group", "new", "create"]}
        buttonTestID="group-create"
      >
        <GroupFields form={form} onChange={setForm} />
      </NewRecordBox>
      <ListState
        load={groupsLoad}
        empty={modifierGroups.length === 0}
        keepOnFailure
        failure="Groupes indisponibles"
        testID="menu-groups"
      >
        {modifierGroups.map((group) => (
          <GroupCard
            key={group.id}
            group={group}
            editing={editing === group.id}
            onEdit={(on) => setEditing(on ? group.id : null)}
            adderOpen={adder === group.id}
            onAdder={(on) => setAdder(on ? group.id : null)}
            stock={stock}
            onRecipeChanged={onRecipeChanged}
          />
        ))}
      </ListState>
    </View>
  );
}
