import { PosProvider } from "@/context/PosContext";
import { StoreSelectGate } from "@/screens/StoreSelectScreen";
import { DemoNavigator } from "./DemoNavigator";

/** The signed-in store user's part of the app: till context, then store gate, then the tabs. */
export function DemoRoot() {
  return (
    <PosProvider>
      <StoreSelectGate>
        <DemoNavigator />
      </StoreSelectGate>
    </PosProvider>
  );
}
