import { describe, expect, it, vi } from "vitest";
import { Translator } from "./translator";

async function started(lng = "fr") {
  const translator = new Translator();
  await translator.init({
    lng,
    fallbackLng: "en",
    defaultNS: "common",
    resources: {
      en: {
        common: { hello: "Hello {{name}}", onlyEn: "English only", blank: "" },
        cart: { items_one: "{{count}} item", items_other: "{{count}} items", deep: { title: "Cart" } },
      },
      fr: {
        common: { hello: "Bonjour {{name}}" },
        cart: { items_one: "{{count}} article", items_other: "{{count}} articles" },
      },
    },
  });
  return translator;
}

describe("translator", () => {
  it.each([
    ["common:hello", { name: "<b>Ana</b>" }, "Bonjour <b>Ana</b>"],
    ["hello", { name: "Ana" }, "Bonjour Ana"],
    ["common:hello", {}, "Bonjour {{name}}"],
    ["common:onlyEn", {}, "English only"],
    ["common:blank", { defaultValue: "plain" }, ""],
    ["common:nowhere", { defaultValue: "Autre" }, "Autre"],
    ["common:nowhere", {}, "common:nowhere"],
    ["cart:items", { count: 1 }, "1 article"],
    ["cart:items", { count: 0 }, "0 article"],
    ["cart:items", { count: 3 }, "3 articles"],
    ["cart:deep.title", {}, "Cart"],
    ["cart:deep", {}, "cart:deep"],
  ])("%s with %o gives %s", async (key, options, expected) => {
    expect((await started()).t(key, options)).toBe(expected);
  });

  it("tells its listeners of the start and of a change of language, once per change", async () => {
    const translator = new Translator();
    const seen = vi.fn();
    translator.on("initialized", seen);
    translator.on("languageChanged", seen);
    await translator.init({ lng: "en", fallbackLng: "en", defaultNS: "common", resources: { en: {} } });
    await translator.changeLanguage("fr");
    await translator.changeLanguage("fr");
    translator.off("languageChanged", seen);
    await translator.changeLanguage("en");
    expect(seen.mock.calls).toEqual([["en"], ["fr"]]);
    expect(translator.resolvedLanguage).toBe("en");
  });
});
