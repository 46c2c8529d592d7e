import { AppRegistry } from "react-native";
import { App } from "./app";

AppRegistry.registerComponent("Brunora", () => App);
AppRegistry.runApplication("Brunora", { rootTag: document.getElementById("root") });
