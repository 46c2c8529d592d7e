import { AppRegistry, Text } from "react-native";

function App() {
  return <Text>Brunora</Text>;
}

AppRegistry.registerComponent("Brunora", () => App);
AppRegistry.runApplication("Brunora", { rootTag: document.getElementById("root") });
