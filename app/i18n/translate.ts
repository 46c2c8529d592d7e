import type { TOptions } from "i18next";
import { useSyncExternalStore } from "react";
import type { Translations } from "./en";
import { i18n } from "./i18n";

type Join<K, P> = K extends string ? (P extends string ? `${K}:${P}` : never) : never;

/** Every translation key, written "namespace:key". */
export type TxKeyPath = {
  [N in keyof Translations]: Join<N, keyof Translations[N]>;
}[keyof Translations];

export type TxOptions = TOptions;

/**
 * The key's text in the current language, falling back to English, then to the key itself.
 * Before the translations are started it gives the key. Values are inserted as they are.
 */
export function translate(key: TxKeyPath | (string & {}), options?: TxOptions): string {
  if (!i18n.isInitialized) return key;
  return String(i18n.t(key, { defaultValue: key, ...options }));
}

function subscribe(onChange: () => void): () => void {
  i18n.on("languageChanged", onChange);
  i18n.on("initialized", onChange);
  return () => {
    i18n.off("languageChanged", onChange);
    i18n.off("initialized", onChange);
  };
}

function snapshot(): string {
  return i18n.isInitialized ? (i18n.language ?? "") : "";
}

/** The translations' current language (empty before start); redraws the caller when it changes. */
export function useTranslationLanguage(): string {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}
