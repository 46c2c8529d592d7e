/** Tab "Articles": the new-article form, the category chips and the article cards. */
import { useRef, useState } from "react";
import { Pressable, ScrollView, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { RadioGroup } from "@/components/RadioGroup";
import { type Live, useBinding } from "@/hooks";
import {
  type CategoryFilter,
  emptyItemForm,
  formatListPrice,
  type ItemForm,
  itemCreateBody,
  type ListedItem,
  listedItems,
} from "@/models/menuEditor";
import { catalogueWrites } from "@/queries/catalogue";
import { ItemFields } from "./ItemFields";
import { useCreation, useMenu, useMenuActions } from "./menuActions";
import { ActionButton, Box, Chip, menuStyles, PlainButton, Thumb } from "./menuParts";
import { useNewRecordForm } from "./recordCards";

const CREATE_KEY = ["item", "new", "create"] as const;

export function ArticlesTab(props: { onEdit: (listed: ListedItem) => void }) {
  const menuLoad = useMenu();
  const menu = menuLoad.data;
  const actions = useMenuActions();
  const [open, setOpen] = useState(false);
  const { form, current, setForm, emptyIfSent } = useNewRecordForm<ItemForm>(["item", "new", "form"], () =>
    emptyItemForm(),
  );
  // The form a recorded creation left (its category kept): still shown, nothing was typed since.
  const emptied = useRef<ItemForm | null>(null);
  const madeFrom = (sent: ItemForm) => {
    const next = emptyItemForm(sent.categoryId);
    if (emptyIfSent(sent, next)) emptied.current = next;
  };
  const [filter, setFilter] = useState<CategoryFilter>("all");
  const listed = listedItems(menu, filter);
  const creation = useBinding("new-item", `Création de l'article ${form.name.trim()} refusée`);
  // The creation runs, and keeps its intent, whatever is folded or switched meanwhile.
  const createItem = useCreation(
    CREATE_KEY,
    (name) => `L'article « ${name ?? form.name.trim()} » est créé.`,
    catalogueWrites.createItem,
    madeFrom,
  );

  const create = (live: Live) => {
    const sent = current();
    return actions.send(live, itemCreateBody(sent), (body) => createItem(body, sent), {
      success: "Article créé.",
      // Emptied once recorded (its category kept); folded only when nothing was typed since.
      onShown: () => {
        if (current() === emptied.current) setOpen(false);
      },
    });
  };

  return (
    <View style={{ gap: 12 }}>
      <Pressable
        accessibilityRole="button"
        accessibilityLabel="Ajouter un article"
        accessibilityState={{ expanded: open }}
        onPress={() => setOpen((o) => !o)}
        style={menuStyles.card}
        testID="new-item-fold"
      >
        <Text style={menuStyles.name}>{`+ Ajouter un article ${open ? "▲" : "▼"}`}</Text>
      </Pressable>
      {open ? (
        <Box>
          <ItemFields form={form} onChange={setForm} menu={menu} target="item" testPrefix="new-item" />
          <View style={menuStyles.row}>
            <ActionButton
              label="Créer l'article"
              kind="filled"
              action={create}
              on={creation}
              writeKey={CREATE_KEY}
              testID="new-item-create"
            />
          </View>
        </Box>
      ) : null}
      <ScrollView horizontal showsHorizontalScrollIndicator={false}>
        <RadioGroup label="Catégories" style={menuStyles.row}>
          <Chip label="Tout" on={filter === "all"} onPress={() => setFilter("all")} />
          {menu.map((c) => (
            <Chip key={c.id} label={c.name} on={filter === c.id} onPress={() => setFilter(c.id)} />
          ))}
        </RadioGroup>
      </ScrollView>
      <ListState
        load={menuLoad}
        empty={listed.length === 0}
        emptyText={<Text style={menuStyles.empty}>Aucun article pour le moment.</Text>}
        keepOnFailure
        failure="Menu indisponible"
        testID="menu-articles"
      >
        {listed.map((entry) => (
          <View
            key={entry.item.id}
            style={[menuStyles.card, menuStyles.spread]}
            testID={`item-card-${entry.item.name}`}
          >
            <Thumb uri={entry.item.mediaUrl} />
            <View style={menuStyles.grow}>
              <Text style={menuStyles.name} numberOfLines={1}>
                {entry.item.name}
              </Text>
              <Text style={menuStyles.hint}>{formatListPrice(entry.item.price)}</Text>
              {filter === "all" ? <Text style={menuStyles.caps}>{entry.categoryName}</Text> : null}
              {entry.item.isAvailable ? null : <Text style={menuStyles.unavailable}>Indisponible</Text>}
            </View>
            <PlainButton
              label="Modifier"
              name={`Modifier ${entry.item.name}`}
              small
              onPress={() => props.onEdit(entry)}
            />
          </View>
        ))}
      </ListState>
    </View>
  );
}
