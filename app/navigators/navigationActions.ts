import type { NavigationState, PartialState } from "@react-navigation/native";
import { navigationRef } from "./navigationUtilities";

type RootRoute = keyof ReactNavigation.RootParamList;

/** Navigates from outside a screen; does nothing before the container is ready. */
export function navigate(name: RootRoute, params?: object): void {
  if (!navigationRef.isReady()) return;
  (navigationRef.navigate as (name: string, params?: object) => void)(name, params);
}

/** Replaces the whole navigation state (the empty root by default); nothing before the container is ready. */
export function resetRoot(
  state: PartialState<NavigationState> | NavigationState = { index: 0, routes: [] },
): void {
  if (!navigationRef.isReady()) return;
  navigationRef.resetRoot(state);
}

export interface NotificationData {
  screen?: unknown;
  orderId?: unknown;
}

const RETRY_MS = 100;
const MAX_RETRIES = 30;

/**
 * Routes a pressed notification: "Stock" to the stock tab, an order id to that order in the orders
 * tab. Before the container is ready it tries again every 100 ms, 30 more times at most.
 */
export function routeNotificationPress(
  data: NotificationData | null | undefined,
  retriesLeft = MAX_RETRIES,
): void {
  if (!data) return;
  const target =
    data.screen === "Stock"
      ? { screen: "StockTab" }
      : data.orderId !== undefined && data.orderId !== null && data.orderId !== ""
        ? { screen: "OrdersTab", params: { orderId: String(data.orderId) } }
        : null;
  if (!target) return;
  if (!navigationRef.isReady()) {
    if (retriesLeft > 0) setTimeout(() => routeNotificationPress(data, retriesLeft - 1), RETRY_MS);
    return;
  }
  navigate("Demo", target);
}
