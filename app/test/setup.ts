import { cleanup } from "@testing-library/react";
import { afterEach } from "vitest";

// jsdom lacks ResizeObserver, which react-native-web's layout code expects.
class NoopResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}
(globalThis as unknown as { ResizeObserver: unknown }).ResizeObserver ??= NoopResizeObserver;

// Unmount what each test rendered (Vitest runs without globals, so Testing Library cannot do it itself).
afterEach(() => {
  cleanup();
});
