/**
 * "Menu": the administrator's editor of the organisation's menu: articles, option groups with their
 * options, and categories. Every change is written, then the shared data is reloaded, so the lists
 * always show the back-end's state after a change. With the stock feature, the recipes of articles
 * and options are edited here too, from the session's ingredients and units.
 */
import { useState } from "react";
import { Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { findItem, type ListedItem } from "@/models/menuEditor";
import { colors } from "@/theme/colors";
import { ArticlesTab } from "./ArticlesTab";
import { CategoryEditor } from "./CategoryEditor";
import { ItemEditorSheet } from "./ItemEditorSheet";
import { ModifierGroupEditor } from "./ModifierGroupEditor";
import { useMenu } from "./menuActions";
import { MENU_RED } from "./menuParts";
import { RecipesShown } from "./RecipeSlot";

export type MenuEditorTab = "articles" | "modifiers" | "categories";

const TABS: { key: MenuEditorTab; label: string }[] = [
  { key: "articles", label: "Articles" },
  { key: "modifiers", label: "Modificateurs" },
  { key: "categories", label: "Catégories" },
];

export function MenuScreen() {
  const menu = useMenu().data;
  const [tab, setTab] = useState<MenuEditorTab>("articles");
  // The options' recipes are loaded once their tab has been opened, and kept from then on.
  const [modifiersOpened, setModifiersOpened] = useState(false);
  if (tab === "modifiers" && !modifiersOpened) setModifiersOpened(true);
  const [editing, setEditing] = useState<ListedItem | null>(null);
  const [recipeChanges, setRecipeChanges] = useState(0);
  const onRecipeChanged = () => setRecipeChanges((n) => n + 1);
  // The sheet works on the article as it was when opened; a reload does not refill its fields.
  const editedItem = editing ? (findItem(menu, editing.item.id) ?? editing.item) : null;

  return (
    <View style={styles.page} testID="menu-screen">
      <ScrollView contentContainerStyle={styles.content}>
        <View style={styles.tabs} accessibilityRole="tablist">
          {TABS.map((t) => (
            <Pressable
              key={t.key}
              accessibilityRole="tab"
              accessibilityState={{ selected: tab === t.key }}
              onPress={() => setTab(t.key)}
              style={[styles.tab, tab === t.key && styles.tabOn]}
              testID={`menu-tab-${t.key}`}
            >
              <Text style={[styles.tabText, tab === t.key && styles.tabTextOn]}>{t.label}</Text>
            </Pressable>
          ))}
        </View>
        {/* Every tab stays mounted while the screen is shown, so a switch keeps what is typed. */}
        <View style={tab !== "articles" && styles.hidden}>
          <ArticlesTab onEdit={setEditing} />
        </View>
        <View style={tab !== "modifiers" && styles.hidden}>
          <RecipesShown.Provider value={modifiersOpened}>
            <ModifierGroupEditor onRecipeChanged={onRecipeChanged} />
          </RecipesShown.Provider>
        </View>
        <View style={tab !== "categories" && styles.hidden}>
          <CategoryEditor />
        </View>
      </ScrollView>
      {editing && editedItem ? (
        <ItemEditorSheet
          key={editing.item.id}
          item={editedItem}
          categoryId={editing.categoryId}
          onClose={() => setEditing(null)}
          recipeChanges={recipeChanges}
          onRecipeChanged={onRecipeChanged}
        />
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: colors.palette.gray100 },
  content: { padding: 16, gap: 12, maxWidth: 900, width: "100%", alignSelf: "center" },
  tabs: { flexDirection: "row", gap: 8 },
  tab: {
    flex: 1,
    paddingVertical: 10,
    borderRadius: 10,
    alignItems: "center",
    backgroundColor: colors.palette.white,
    borderWidth: 1,
    borderColor: colors.palette.gray200,
  },
  tabOn: { backgroundColor: MENU_RED, borderColor: MENU_RED },
  tabText: { fontSize: 15, fontWeight: "600", color: colors.palette.gray700 },
  tabTextOn: { color: colors.palette.white },
  hidden: { display: "none" },
});
