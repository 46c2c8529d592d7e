import { act, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { getApiErrorMessage } from "@/services/api/apiErrors";
import { readableRefusal } from "./fieldLabels";

beforeEach(() => {
  localStorage.clear();
  vi.resetModules();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

function stubDeviceLanguages(languages: string[]) {
  vi.stubGlobal("navigator", { ...navigator, languages, language: languages[0] ?? "" });
}

// Each case imports the translations afresh, which can take a few seconds on a busy machine.
describe("language choice", { timeout: 30_000 }, () => {
  it.each([
    { tag: "fr-CA", expected: "fr" },
    { tag: "fr", expected: "fr" },
    { tag: "en-GB", expected: "en" },
    { tag: "es-ES", expected: "en" },
    { tag: "FR", expected: "en" },
    { tag: "", expected: "en" },
    { tag: undefined, expected: "en" },
  ])("normalizeLanguageTag($tag) is $expected", async ({ tag, expected }) => {
    const { normalizeLanguageTag } = await import("./i18n");
    expect(normalizeLanguageTag(tag)).toBe(expected);
  });

  it.each([
    { stored: null, device: ["fr-FR", "en-US"], expected: "fr" },
    { stored: null, device: ["de-DE", "en-GB", "fr-FR"], expected: "en" },
    { stored: null, device: ["de-DE", "fr-BE"], expected: "fr" },
    { stored: null, device: ["de-DE", "es-ES"], expected: "en" },
    { stored: null, device: [], expected: "en" },
    { stored: "fr", device: ["en-US"], expected: "fr" },
    { stored: "en", device: ["fr-FR"], expected: "en" },
  ])("stored $stored with device $device starts in $expected", async ({ stored, device, expected }) => {
    if (stored) localStorage.setItem("ignite.languageTag", stored);
    stubDeviceLanguages(device);
    const { initI18n, i18n, translate } = await import("./index");
    expect(translate("auth:password")).toBe("auth:password");
    await initI18n();
    expect(i18n.language).toBe(expected);
    expect(translate("auth:password")).toBe(expected === "fr" ? "Mot de passe" : "Password");
  });

  it("a missing key shows the key and values are inserted unescaped", async () => {
    stubDeviceLanguages(["fr-FR"]);
    const { initI18n, i18n, translate } = await import("./index");
    await initI18n();
    i18n.addResource("en", "common", "greeting", "Hello {{name}}");
    expect(translate("common:greeting" as never, { name: "<b>Ana</b>" })).toBe("Hello <b>Ana</b>");
    expect(translate("common:nowhere" as never)).toBe("common:nowhere");
  });

  it("setLanguage stores the tag, redraws translated texts and sets the page's language", async () => {
    stubDeviceLanguages(["en-US"]);
    const { initI18n, LanguageProvider, useAppLanguage } = await import("./index");
    const { Text } = await import("@/components/Text");
    await initI18n();
    const { result } = renderHook(() => useAppLanguage(), { wrapper: LanguageProvider });
    render(<Text testID="label" tx="auth:password" />);
    expect(result.current.currentLanguage).toBe("en");
    expect(document.documentElement.lang).toBe("en");
    expect(result.current.supportedLanguages.map((o) => o.value)).toEqual(["fr", "en"]);
    expect(screen.getByTestId("label").textContent).toBe("Password");
    await act(async () => result.current.setLanguage("fr-FR"));
    expect(localStorage.getItem("ignite.languageTag")).toBe("fr");
    expect(result.current.currentLanguage).toBe("fr");
    expect(screen.getByTestId("label").textContent).toBe("Mot de passe");
    // The page's language follows, for assistive technology and the browser's own controls.
    expect(document.documentElement.lang).toBe("fr");
  });

  it("useAppLanguage outside its provider fails", async () => {
    const { useAppLanguage } = await import("./index");
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useAppLanguage())).toThrow(
      "useAppLanguage must be used within a LanguageProvider",
    );
    error.mockRestore();
  });
});

describe("refusals that name a field", () => {
  it.each([
    ["Valeur invalide pour partySize", "Valeur invalide pour « Nombre de personnes »"],
    ["Champ requis : name", "Champ requis : « Nom »"],
    ["Type invalide pour price : nombre attendu", "Type invalide pour « Prix » : nombre attendu"],
    ["Texte trop long : note", "Texte trop long : « Note »"],
    ["Valeur invalide pour Idempotency-Key", "Valeur invalide"],
    ["Paramètre invalide : frobnicate", "Paramètre invalide"],
    ["Cette table est déjà occupée", "Cette table est déjà occupée"],
  ])("%s reads %s", (refusal, shown) => {
    expect(readableRefusal(refusal)).toBe(shown);
  });

  it("reaches the person through the one client, for every call", () => {
    expect(
      getApiErrorMessage({ data: { error: "Valeur invalide pour partySize" }, problem: "CLIENT_ERROR" }),
    ).toBe("Valeur invalide pour « Nombre de personnes »");
  });
});
