/** Tab "Catégories": the reload of the public data, a new category, and one card per category. */
import { useState } from "react";
import { Image, StyleSheet, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { type Live, useBinding } from "@/hooks";
import type { Category } from "@/models/catalogue";
import {
  type CategoryForm,
  categoryCreateBody,
  categoryFormOf,
  categoryUpdateBody,
  emptyCategoryForm,
} from "@/models/menuEditor";
import { catalogueWrites } from "@/queries/catalogue";
import { PhotoButton } from "./ItemFields";
import { useCreation, useMenu, useMenuActions } from "./menuActions";
import { ActionButton, MenuField, menuStyles, PlainButton, Thumb } from "./menuParts";
import { CardHeading, EditingButtons, NewRecordBox, useCardEditing, useNewRecordForm } from "./recordCards";

/** Each change sets its own field of the form as it is then: a picture that arrives late sets only its address. */
function CategoryFields({
  form,
  onChange,
}: {
  form: CategoryForm;
  onChange: (change: (f: CategoryForm) => CategoryForm) => void;
}) {
  const set =
    <K extends keyof CategoryForm>(key: K) =>
    (value: CategoryForm[K]) =>
      onChange((f) => ({ ...f, [key]: value }));
  return (
    <>
      <MenuField label="Nom" value={form.name} onChange={set("name")} testID="category-name" />
      <View style={[menuStyles.row, { alignItems: "flex-end" }]}>
        <View style={menuStyles.grow}>
          <MenuField
            label="URL image catégorie"
            value={form.imageUrl}
            onChange={set("imageUrl")}
            autoCapitalize="none"
            testID="category-image"
          />
        </View>
        <PhotoButton target="category" onUrl={set("imageUrl")} />
      </View>
      <MenuField
        label="Ordre d'affichage"
        value={form.sortOrder}
        onChange={set("sortOrder")}
        keyboardType="number-pad"
        testID="category-order"
      />
    </>
  );
}

function CategoryCard(props: { category: Category; editing: boolean; onEdit: (on: boolean) => void }) {
  const { category } = props;
  const actions = useMenuActions();
  const [form, setForm] = useState<CategoryForm>(() => categoryFormOf(category));
  const count = (category.items ?? []).length;
  const editing = useCardEditing(props.editing, {
    save: `Enregistrement de la catégorie ${category.name} refusé`,
    remove: `Suppression de la catégorie ${category.name} refusée`,
  });
  const save = (live: Live) =>
    actions.send(
      live,
      categoryUpdateBody(form),
      (body) => catalogueWrites.updateCategory(category.id, body),
      {
        success: "Catégorie mise à jour.",
        onShown: () => props.onEdit(false),
      },
    );
  const remove = (live: Live) =>
    actions.run(live, () => catalogueWrites.deleteCategory(category.id), {
      success: "Catégorie supprimée.",
      onShown: () => props.onEdit(false),
    });

  if (!props.editing) {
    return (
      <View style={[menuStyles.card, menuStyles.spread]} testID={`category-card-${category.name}`}>
        {category.imageUrl ? <Thumb uri={category.imageUrl} size={64} /> : null}
        <CardHeading
          name={category.name}
          hint={`${count} article(s) · ordre ${category.sortOrder} · ${category.isVisible ? "visible" : "masquée"}`}
          onEdit={() => {
            setForm(categoryFormOf(category));
            props.onEdit(true);
          }}
        />
      </View>
    );
  }
  return (
    <View style={menuStyles.card} testID={`category-card-${category.name}`}>
      <Text style={[menuStyles.name, menuStyles.dimmed]}>{category.name}</Text>
      {category.imageUrl ? (
        <Image source={{ uri: category.imageUrl }} style={styles.banner} resizeMode="cover" />
      ) : null}
      <CategoryFields form={form} onChange={setForm} />
      <EditingButtons
        record={["category", category.id]}
        editing={editing}
        save={save}
        saveTestID="category-save"
        remove={remove}
        confirm={{
          title: "Supprimer la catégorie",
          message: `Supprimer la catégorie « ${category.name} » ?`,
        }}
        onCancel={() => props.onEdit(false)}
      >
        <PlainButton
          label={form.isVisible ? "Visible" : "Masquée"}
          kind={form.isVisible ? "outline" : "danger"}
          onPress={() => setForm({ ...form, isVisible: !form.isVisible })}
        />
      </EditingButtons>
      <Text style={menuStyles.small}>{`${count} article(s) dans cette catégorie`}</Text>
    </View>
  );
}

export function CategoryEditor() {
  const menuLoad = useMenu();
  const menu = menuLoad.data;
  const actions = useMenuActions();
  const { form, current, setForm, emptyIfSent } = useNewRecordForm<CategoryForm>(
    ["category", "new", "form"],
    emptyCategoryForm,
  );
  const [editing, setEditing] = useState<string | null>(null);
  const screen = useBinding("categories", null);
  const creation = useBinding("new-category", `Création de la catégorie ${form.name.trim()} refusée`);
  const createCategory = useCreation(
    ["category", "new", "create"],
    (name) => `La catégorie « ${name ?? form.name.trim()} » est créée.`,
    catalogueWrites.createCategory,
    emptyIfSent,
  );

  const create = (live: Live) => {
    const sent = current();
    // Emptied once recorded, whether or not the editor is still shown; what was typed since stays.
    return actions.send(live, categoryCreateBody(sent), (made) => createCategory(made, sent), {
      success: "Catégorie créée.",
    });
  };

  return (
    <View style={{ gap: 12 }}>
      <View style={menuStyles.row}>
        <ActionButton
          label="Recharger les données"
          action={actions.refresh}
          on={screen}
          writeKey={["menu", "reload"]}
        />
      </View>
      <NewRecordBox
        title="Nouvelle catégorie"
        testID="new-category"
        label="Créer"
        create={create}
        on={creation}
        writeKey={["category", "new", "create"]}
        buttonTestID="category-create"
      >
        <CategoryFields form={form} onChange={setForm} />
      </NewRecordBox>
      <ListState
        load={menuLoad}
        empty={menu.length === 0}
        keepOnFailure
        failure="Menu indisponible"
        testID="menu-categories"
      >
        {menu.map((category) => (
          <CategoryCard
            key={category.id}
            category={category}
            editing={editing === category.id}
            onEdit={(on) => setEditing(on ? category.id : null)}
          />
        ))}
      </ListState>
    </View>
  );
}

const styles = StyleSheet.create({
  banner: { width: "100%", height: 140, borderRadius: 10 },
});
