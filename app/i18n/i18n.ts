import i18next from "i18next";
import { initReactI18next } from "react-i18next";
import { I18nManager } from "react-native";
import { loadString } from "@/utils/storage";
import { StorageKeys } from "@/utils/storage/keys";
import en, { type Translations } from "./en";
import fr from "./fr";

/** The interface's own translation instance (also handed to react-i18next). */
const i18n = i18next.createInstance().use(initReactI18next);

export type AppLanguage = "en" | "fr";

export const FALLBACK_LANGUAGE: AppLanguage = "en";

/** The languages offered in the settings, in the order shown. */
export const supportedLanguageOptions: ReadonlyArray<{ value: AppLanguage; label: string }> = [
  { value: "fr", label: "Francais" },
  { value: "en", label: "English" },
];

const supported = new Set<string>(["en", "fr"]);

/** "en" or "fr" from the part of a tag before the first "-"; anything else gives "en". */
export function normalizeLanguageTag(tag?: string | null): AppLanguage {
  if (!tag) return FALLBACK_LANGUAGE;
  const base = tag.split("-")[0];
  return supported.has(base) ? (base as AppLanguage) : FALLBACK_LANGUAGE;
}

function readDeviceLanguages(): string[] {
  if (typeof navigator === "undefined") return [];
  const list = navigator.languages?.length ? navigator.languages : [navigator.language];
  return list.filter((tag): tag is string => typeof tag === "string" && tag !== "");
}

/** The device's preferred languages, read once when the translations load. */
export const deviceLanguageTags: readonly string[] = readDeviceLanguages();

// The interface is always laid out left to right.
try {
  I18nManager.allowRTL(false);
  I18nManager.forceRTL(false);
} catch {
  // not offered by every platform
}

/** The stored choice, else the first supported device language, else "en". */
export function pickInitialLanguage(
  storedTag: string | null | undefined,
  deviceTags: readonly string[],
): AppLanguage {
  if (storedTag) return normalizeLanguageTag(storedTag);
  const device = deviceTags.find((tag) => supported.has(tag.split("-")[0]));
  return normalizeLanguageTag(device);
}

export const resources = { en, fr } satisfies Record<AppLanguage, Translations>;

let initialising: Promise<typeof i18n> | null = null;

/** Starts the translations once; later calls return the same promise. */
export function initI18n(): Promise<typeof i18n> {
  if (!initialising) {
    const lng = pickInitialLanguage(loadString(StorageKeys.languageTag), deviceLanguageTags);
    initialising = i18n
      .init({
        resources,
        lng,
        fallbackLng: FALLBACK_LANGUAGE,
        supportedLngs: ["en", "fr"],
        ns: Object.keys(en),
        defaultNS: "common",
        interpolation: { escapeValue: false },
        returnNull: false,
      })
      .then(() => i18n);
  }
  return initialising;
}

export { i18n };
