export type { Translations } from "./en";
export {
  type AppLanguage,
  deviceLanguageTags,
  FALLBACK_LANGUAGE,
  i18n,
  initI18n,
  normalizeLanguageTag,
  pickInitialLanguage,
  supportedLanguageOptions,
} from "./i18n";
export { type LanguageContextValue, LanguageProvider, useAppLanguage } from "./LanguageProvider";
export { type TxKeyPath, type TxOptions, translate, useTranslationLanguage } from "./translate";
