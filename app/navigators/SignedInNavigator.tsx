import { DefaultTheme, NavigationContainer } from "@react-navigation/native";
import { TicketTextSheet } from "@/components/TicketTextSheet";
import type { NavigationProps } from "./AppNavigator";
import { AppStack } from "./AppStack";
import { navigationRef } from "./navigationUtilities";

/**
 * The navigation container of a signed-in session, with the root stack, and the ticket text sheet
 * (only printing opens it).
 */
export function SignedInNavigator(props: NavigationProps) {
  return (
    <>
      <TicketTextSheet />
      <NavigationContainer
        ref={navigationRef}
        // The navigation toolkit's own light theme: the screens draw their colours themselves.
        theme={DefaultTheme}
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
