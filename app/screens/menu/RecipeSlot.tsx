/**
 * Where the menu editor shows the recipe of an article ("Recette (ingrédients)") or of an option
 * ("Ingrédients") for organisations with the stock feature. The recipe editor itself belongs to the
 * stock screens; the slot draws its title and the editor once that is mounted here, and nothing
 * before. `onChanged` is called after each change of the recipe so that the cost follows.
 */
export interface RecipeTarget {
  kind: "item" | "option";
  id: string;
  name: string;
}

export function RecipeSlot(_props: { title: string; target: RecipeTarget; onChanged: () => void }) {
  return null;
}
