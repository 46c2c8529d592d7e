import { act, render, renderHook, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

beforeEach(() => {
  localStorage.clear();
  vi.resetModules();
  // The start-up is tested around a stand-in navigation that shows one translated text.
  vi.doMock("@/navigators/AppNavigator", () => import("@/test/NavigatorStandIn"));
});

afterEach(() => {
  vi.doUnmock("@/navigators/AppNavigator");
  vi.doUnmock("@/utils/loadFonts");
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

// The first import of the whole interface takes a few seconds to transform.
describe("start-up", { timeout: 30_000 }, () => {
  it("starts with broken local storage and keeps the language choice for the page's life", async () => {
    const broken = () => {
      throw new DOMException("denied", "SecurityError");
    };
    vi.stubGlobal("localStorage", {
      getItem: broken,
      setItem: broken,
      removeItem: broken,
      clear: broken,
      key: broken,
      length: 0,
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { App } = await import("./app");
    const { useAppLanguage } = await import("@/i18n");
    const { Alert } = await import("@/utils/Alert");
    const { loadString } = await import("@/utils/storage");
    render(<App />);
    expect(await screen.findByText("Caisse", undefined, { timeout: 10_000 })).toBeTruthy();
    expect(warn).toHaveBeenCalled();

    // The language provider is mounted and works on the in-memory store.
    const { result } = renderHook(() => useAppLanguage(), {
      wrapper: (await import("@/i18n")).LanguageProvider,
    });
    await act(async () => result.current.setLanguage("fr"));
    expect(loadString("ignite.languageTag")).toBe("fr");

    // The alert box is drawn by a chunk of its own: the alert shows as soon as it is there.
    act(() => Alert.alert("Erreur", "Stockage indisponible"));
    expect(await screen.findByText("Stockage indisponible")).toBeTruthy();
  });

  it("a failed translation start counts as ready: texts show their keys", async () => {
    const { i18n } = await import("@/i18n/i18n");
    vi.spyOn(i18n, "init").mockImplementation(() => Promise.reject(new Error("no catalogue")) as never);
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { App } = await import("./app");
    render(<App />);
    expect(await screen.findByText("common:appName", undefined, { timeout: 10_000 })).toBeTruthy();
  });

  it("draws without waiting for the fonts", async () => {
    vi.doMock("@/utils/loadFonts", () => ({ loadFonts: () => new Promise<boolean>(() => {}) }));
    const { App } = await import("./app");
    render(<App />);
    expect(await screen.findByText("Caisse", undefined, { timeout: 10_000 })).toBeTruthy();
  });
});

describe("loadFonts", { timeout: 30_000 }, () => {
  function stubFontFace(load: () => Promise<void>) {
    const added: string[] = [];
    vi.stubGlobal(
      "FontFace",
      class {
        constructor(
          public family: string,
          public source: string,
          public descriptors: FontFaceDescriptors,
        ) {}
        load = load;
      },
    );
    Object.defineProperty(document, "fonts", {
      configurable: true,
      value: { add: (face: { family: string }) => added.push(face.family) },
    });
    return added;
  }

  it.each([
    { name: "every face loads", load: () => Promise.resolve(), expected: true },
    { name: "a face fails", load: () => Promise.reject(new Error("404")), expected: false },
  ])("settles to $expected when $name", async ({ load, expected }) => {
    const added = stubFontFace(load);
    const { loadFonts } = await import("@/utils/loadFonts");
    await expect(loadFonts()).resolves.toBe(expected);
    expect(added).toEqual([
      "spaceGroteskLight",
      "spaceGroteskRegular",
      "spaceGroteskMedium",
      "spaceGroteskSemiBold",
      "spaceGroteskBold",
    ]);
  });

  it("gives up after its time-out", async () => {
    vi.useFakeTimers();
    stubFontFace(() => new Promise(() => {}));
    const { loadFonts, FONT_LOAD_TIMEOUT_MS } = await import("@/utils/loadFonts");
    const result = loadFonts();
    await vi.advanceTimersByTimeAsync(FONT_LOAD_TIMEOUT_MS);
    await expect(result).resolves.toBe(false);
  });
});

describe("navigation persistence", { timeout: 30_000 }, () => {
  const saved = { index: 0, routes: [{ name: "Register", key: "r" }] };

  it.each([
    { setting: "dev", path: "/", restored: undefined, reads: 0 },
    { setting: "prod", path: "/", restored: saved, reads: 1 },
    { setting: "always", path: "/register", restored: undefined, reads: 0 },
  ])("with $setting at $path restores $restored", async ({ setting, path, restored, reads }) => {
    window.history.replaceState(null, "", path);
    const { useNavigationPersistence } = await import("@/utils/useNavigationPersistence");
    const store = { load: vi.fn(() => saved), save: vi.fn(() => true) };
    const { result } = renderHook(() => useNavigationPersistence(store, "NAVIGATION_STATE", setting));
    await waitFor(() => expect(result.current.isRestored).toBe(true), { timeout: 10_000 });
    expect(store.load).toHaveBeenCalledTimes(reads);
    expect(result.current.initialNavigationState).toEqual(restored);
    result.current.onNavigationStateChange(saved as never);
    expect(store.save).toHaveBeenCalledWith("NAVIGATION_STATE", saved);
    window.history.replaceState(null, "", "/");
  });
});
