import {
  type LinkingOptions,
  NavigationContainer,
  type NavigationState,
  type NavigatorScreenParams,
} from "@react-navigation/native";
import { View, type ViewStyle } from "react-native";
import { Text } from "@/components/Text";
import { useAppTheme } from "@/theme/context";
import { navigationRef } from "./navigationUtilities";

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

declare global {
  namespace ReactNavigation {
    interface RootParamList extends AppStackParamList {}
  }
}

export interface NavigationProps {
  linking?: LinkingOptions<AppStackParamList>;
  initialState?: NavigationState;
  onStateChange?: (state: NavigationState | undefined) => void;
}

/** The navigation container; the screens themselves are mounted here. */
export function AppNavigator(props: NavigationProps) {
  const { navTheme } = useAppTheme();
  return (
    <NavigationContainer
      ref={navigationRef}
      theme={navTheme}
      documentTitle={{ enabled: false }}
      linking={props.linking}
      initialState={props.initialState}
      onStateChange={props.onStateChange}
    >
      <View style={$placeholder}>
        <Text preset="heading" tx="common:appName" />
      </View>
    </NavigationContainer>
  );
}

const $placeholder: ViewStyle = { flex: 1, alignItems: "center", justifyContent: "center" };
