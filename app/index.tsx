import { StyleSheet, View } from "react-native";
import { render } from "react-native-web";
import { App, startStartupTasks } from "./app";

// Page-wide handlers that must exist before the first render (such as the background handler of
// notification presses) are installed here, above the mounting of the root.

// The end-to-end build alone exposes a few of the interface's own functions to the window tests.
if (import.meta.env.VITE_E2E_HOOKS === "1") void import("./e2eHooks");

// Started before the root is mounted, so that its first render can already draw the screen.
void startStartupTasks();

// The root is mounted the way the toolkit's application registry mounts one (two filling views
// that let presses through), without the registry itself.
const styles = StyleSheet.create({ root: { flex: 1, pointerEvents: "box-none" } });
const rootTag = document.getElementById("root");
if (!rootTag) throw new Error("the entry document has no #root element");
render(
  <View style={styles.root}>
    <View style={styles.root}>
      <App />
    </View>
  </View>,
  rootTag,
);
