import { NavigationContainer } from "@react-navigation/native";
import { TicketTextSheet } from "@/components/TicketTextSheet";
import { useAppTheme } from "@/theme/context";
import type { NavigationProps } from "./AppNavigator";
import { AppStack } from "./AppStack";
import { navigationRef } from "./navigationUtilities";

/**
 * The navigation container of a signed-in session, with the root stack, and the ticket text sheet
 * (only printing opens it).
 */
export function SignedInNavigator(props: NavigationProps) {
  const { navTheme } = useAppTheme();
  return (
    <>
      <TicketTextSheet />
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
    </>
  );
}
