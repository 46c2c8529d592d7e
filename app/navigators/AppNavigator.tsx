import { type LinkingOptions, NavigationContainer, type NavigationState } from "@react-navigation/native";
import { useAuth } from "@/context/AuthContext";
import { useAppTheme } from "@/theme/context";
import { AppStack } from "./AppStack";
import { navigationRef } from "./navigationUtilities";
import type { AppStackParamList } from "./types";

export interface NavigationProps {
  linking?: LinkingOptions<AppStackParamList>;
  initialState?: NavigationState;
  onStateChange?: (state: NavigationState | undefined) => void;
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
