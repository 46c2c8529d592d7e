import { DefaultTheme, NavigationContainer } from "@react-navigation/native";
import { TicketTextSheet } from "@/components/TicketTextSheet";
import { useAuth } from "@/context/AuthContext";
import { SessionQueries } from "@/queries/core/session";
import type { NavigationProps } from "./AppNavigator";
import { AppStack } from "./AppStack";
import { navigationRef } from "./navigationUtilities";

/**
 * The navigation container of a signed-in session, with the root stack, and the ticket text sheet
 * (only printing opens it), inside the session's store (a new one for each user and organisation).
 */
export function SignedInNavigator(props: NavigationProps) {
  const { currentUser, organization } = useAuth();
  const session = `${organization?.id ?? ""}:${currentUser?.id ?? ""}`;
  return (
    <SessionQueries session={session}>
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
    </SessionQueries>
  );
}
