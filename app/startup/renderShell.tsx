import { renderToString } from "react-dom/server";
import { StyleSheet } from "react-native-web";
import { AppRoot, startStartupTasks } from "@/app";
import { FALLBACK_LANGUAGE, i18n, supportedLanguageOptions } from "@/i18n/i18n";
import { customFontsToLoad } from "@/theme/typography";
import { StorageKeys } from "@/utils/storage/keys";
import { startupShellLanguage } from "./shellChoice";

/**
 * Renders, at build time, what the root draws first on a till with nothing stored (the sign-in)
 * once per language, with the toolkit's style sheet and what the entry document needs to pick one
 * of them. The entry document shows it until the first script has drawn the live one.
 */
export async function renderStartupShell() {
  await startStartupTasks();
  const languages: string[] = [
    FALLBACK_LANGUAGE,
    ...supportedLanguageOptions.map((option) => option.value).filter((value) => value !== FALLBACK_LANGUAGE),
  ];
  const markup: Record<string, string> = {};
  for (const language of languages) {
    await i18n.changeLanguage(language);
    markup[language] = renderToString(<AppRoot />);
  }
  return {
    languages,
    markup,
    css: StyleSheet.getSheet().textContent,
    weights: Object.fromEntries(
      Object.entries(customFontsToLoad).map(([family, face]) => [family, face.weight]),
    ),
    storageKeys: {
      languageTag: StorageKeys.languageTag,
      refreshToken: StorageKeys.refreshToken,
      authEmail: StorageKeys.authEmail,
    },
    // The sign-in's fields that show a stored text, by test id: the drawing shows it too.
    storedFields: { "login-organization": StorageKeys.organizationCode },
    chooseLanguage: startupShellLanguage.toString(),
  };
}
