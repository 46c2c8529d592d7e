// First: the renderer looks for the developer tools hook once, as it loads.
import "./drawnComponents";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";
import { clearAlerts } from "@/utils/Alert";

// jsdom lacks ResizeObserver, which react-native-web's layout code expects.
class NoopResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}
(globalThis as unknown as { ResizeObserver: unknown }).ResizeObserver ??= NoopResizeObserver;

// Screens that a tab or tile opens are chunks loaded when first drawn: on a busy machine (every
// core running a test file) the first transform of such a module, or a garbage collection, can
// outlast the default one second of the findBy* waits, and was seen to outlast five.
configure({ asyncUtilTimeout: 12000 });

// Unmount what each test rendered (Vitest runs without globals, so Testing Library cannot do it itself),
// and drop the alerts a test left unanswered: alerts queue, so one left would stand before the next test's.
afterEach(() => {
  cleanup();
  clearAlerts();
});
