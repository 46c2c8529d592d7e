// The end-to-end build's record of the page's work, when the typing benchmark asks for it: first,
// so that it sees the modules below.
import "./e2eProbe";
import { render } from "react-native-web";
import { AppRoot, startStartupTasks } from "./app";

// Page-wide handlers that must exist before the first render (such as the background handler of
// notification presses) are installed here, above the mounting of the root.

// The end-to-end build alone exposes a few of the interface's own functions to the window tests.
if (import.meta.env.VITE_E2E_HOOKS === "1") void import("./e2eHooks");

// Started before the root is mounted, so that its first render can already draw the screen.
void startStartupTasks();

// The entry document may already show the sign-in as drawn at build time; the first commit of
// the root replaces it by the live screen.
const rootTag = document.getElementById("root");
if (!rootTag) throw new Error("the entry document has no #root element");
render(<AppRoot />, rootTag);
