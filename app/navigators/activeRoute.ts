import type { NavigationState, PartialState } from "@react-navigation/native";

type AnyState = NavigationState | PartialState<NavigationState>;

/** The focused leaf route's name, descending through the focused route's nested state. */
export function getActiveRouteName(state: AnyState): string {
  const route = state.routes[state.index ?? 0];
  if (!route) return "";
  const nested = route.state as AnyState | undefined;
  if (!nested?.routes?.length) return route.name;
  return getActiveRouteName(nested);
}
