import { AppRegistry } from "react-native";
import { App } from "./app";

// Page-wide handlers that must exist before the first render (such as the background handler of
// notification presses) are installed here, above the registration of the root.

// The end-to-end build alone exposes a few of the interface's own functions to the window tests.
if (import.meta.env.VITE_E2E_HOOKS === "1") void import("./e2eHooks");

AppRegistry.registerComponent("Brunora", () => App);
AppRegistry.runApplication("Brunora", { rootTag: document.getElementById("root") });
