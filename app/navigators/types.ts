/** The route parameters of every navigator, in one module that imports no screen. */
import type { NavigatorScreenParams } from "@react-navigation/native";

export type DemoTabParamList = {
  MenuTab: undefined;
  OrdersTab: { orderId?: string } | undefined;
  POSTab: { targetOrderId?: string } | undefined;
  TablesTab: undefined;
  StockTab: undefined;
  MoreTab: undefined;
};

export type AppStackParamList = {
  Login: undefined;
  Register: undefined;
  SuperAdmin: undefined;
  Demo: NavigatorScreenParams<DemoTabParamList> | undefined;
};

export type FeedStackParamList = {
  Menu: undefined;
};

declare global {
  namespace ReactNavigation {
    interface RootParamList extends AppStackParamList {}
  }
}
