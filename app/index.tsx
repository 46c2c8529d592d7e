import { AppRegistry } from "react-native";
import { App } from "./app";

// Page-wide handlers that must exist before the first render (such as the background handler of
// notification presses) are installed here, above the registration of the root.

AppRegistry.registerComponent("Brunora", () => App);
AppRegistry.runApplication("Brunora", { rootTag: document.getElementById("root") });
