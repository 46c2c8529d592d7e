// The set-up of a browser suite: one local back-end for the suite, reset to the demo data, and an
// interface opened on it, for the whole suite or afresh for each test.
import { after, before, beforeEach } from "node:test";
import { startBackend } from "./backend.mjs";
import { openInterface } from "./browser.mjs";

/**
 * Registers the hooks on the `describe` (or the file) it is called in, and answers `{ backend, ui }`,
 * set once the suite has started. `perTest`: each test starts on a back-end reset and a new
 * interface; else the suite shares one. `clearFaults` drops the back-end's injected faults with each
 * reset; `opened(ui)` runs once an interface is open, `closing()` before it closes.
 */
export function browserSuite({
  perTest = false,
  clearFaults = false,
  opened = () => {},
  closing = () => {},
} = {}) {
  const suite = { backend: null, ui: null };
  const open = async () => {
    closing();
    await suite.ui?.close();
    if (clearFaults) await suite.backend.control("DELETE", "/__test/faults");
    await suite.backend.reset("demo");
    suite.ui = await openInterface();
    opened(suite.ui);
  };
  before(async () => {
    suite.backend = await startBackend();
    if (!perTest) await open();
  });
  if (perTest) beforeEach(open);
  after(async () => {
    closing();
    await suite.ui?.close();
    await suite.backend?.stop();
  });
  return suite;
}
