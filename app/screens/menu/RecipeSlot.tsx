/**
 * Where the menu editor shows the recipe of an article or of an option (organisations with the stock
 * feature). The recipe editor itself belongs to the stock screens; until it is mounted here the slot
 * draws nothing. `onChanged` is called after each change of the recipe so that the cost follows.
 */
export interface RecipeTarget {
  kind: "item" | "option";
  id: string;
  name: string;
}

export function RecipeSlot(_props: { target: RecipeTarget; onChanged: () => void }) {
  return null;
}
