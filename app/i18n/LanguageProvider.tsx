import { createContext, type PropsWithChildren, useCallback, useContext, useEffect, useMemo } from "react";
import { useStorageString } from "@/utils/storage";
import { StorageKeys } from "@/utils/storage/keys";
import { type AppLanguage, i18n, normalizeLanguageTag, supportedLanguageOptions } from "./i18n";
import { useTranslationLanguage } from "./translate";

export interface LanguageContextValue {
  currentLanguage: AppLanguage;
  setLanguage: (tag: string) => void;
  supportedLanguages: typeof supportedLanguageOptions;
}

const LanguageContext = createContext<LanguageContextValue | null>(null);

export function LanguageProvider({ children }: PropsWithChildren) {
  const [storedTag, setStoredTag] = useStorageString(StorageKeys.languageTag);
  const activeLanguage = useTranslationLanguage();

  const currentLanguage = useMemo<AppLanguage>(() => {
    if (storedTag) return normalizeLanguageTag(storedTag);
    return normalizeLanguageTag(i18n.resolvedLanguage ?? activeLanguage);
  }, [storedTag, activeLanguage]);

  const setLanguage = useCallback(
    (tag: string) => {
      const language = normalizeLanguageTag(tag);
      setStoredTag(language);
      if (i18n.isInitialized && i18n.language !== language) void i18n.changeLanguage(language);
    },
    [setStoredTag],
  );

  // The page's language follows the interface's, for assistive technology and the browser.
  useEffect(() => {
    if (typeof document !== "undefined") document.documentElement.lang = currentLanguage;
  }, [currentLanguage]);

  const value = useMemo(
    () => ({ currentLanguage, setLanguage, supportedLanguages: supportedLanguageOptions }),
    [currentLanguage, setLanguage],
  );
  return <LanguageContext.Provider value={value}>{children}</LanguageContext.Provider>;
}

export function useAppLanguage(): LanguageContextValue {
  const value = useContext(LanguageContext);
  if (!value) throw new Error("useAppLanguage must be used within a LanguageProvider");
  return value;
}
