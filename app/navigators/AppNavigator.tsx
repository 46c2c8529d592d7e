import {
  type LinkingOptions,
  NavigationContainer,
  type NavigationState,
  type NavigatorScreenParams,
} from "@react-navigation/native";
import { createNativeStackNavigator } from "@react-navigation/native-stack";
import { useAuth } from "@/context/AuthContext";
import { LoginScreen } from "@/screens/LoginScreen";
import { ProfileScreen } from "@/screens/ProfileScreen";
import { RegisterScreen } from "@/screens/RegisterScreen";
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

const Stack = createNativeStackNavigator<AppStackParamList>();

/** The root stack: a guest gets the sign-in and registration screens, a signed-in user the rest. */
function AppStack() {
  const { isAuthenticated, currentUser } = useAuth();
  if (!isAuthenticated) {
    return (
      <Stack.Navigator screenOptions={{ headerShown: false }}>
        <Stack.Screen name="Login" component={LoginScreen} />
        <Stack.Screen name="Register" component={RegisterScreen} />
      </Stack.Navigator>
    );
  }
  return (
    <Stack.Navigator screenOptions={{ headerShown: false }}>
      {currentUser?.role === "SUPER_ADMIN" ? (
        <Stack.Screen name="SuperAdmin" component={ProfileScreen} />
      ) : (
        <Stack.Screen name="Demo" component={ProfileScreen} />
      )}
    </Stack.Navigator>
  );
}

/** The navigation container; it draws nothing until the start-up session restore has settled. */
export function AppNavigator(props: NavigationProps) {
  const { navTheme } = useAppTheme();
  const { isAuthResolved } = useAuth();
  if (!isAuthResolved) return null;
  return (
    <NavigationContainer
      ref={navigationRef}
      theme={navTheme}
      documentTitle={{ enabled: false }}
      linking={props.linking}
      initialState={props.initialState}
      onStateChange={props.onStateChange}
    >
      <AppStack />
    </NavigationContainer>
  );
}
