/**
 * The interface's translation store: texts by language and namespace, keys written
 * "namespace:key" (a "." in the key descends into nested texts), `{{name}}` placeholders filled
 * with the given values as they are, and a `count` choosing the plural form (`key_one`,
 * `key_other`, ...) where the language has one. A text missing in the current language comes
 * from the fallback language, then from `defaultValue`, then is the key itself.
 */

type Texts = { [key: string]: string | Texts };
export type Resources = Record<string, Record<string, Texts>>;

export type TranslateOptions = {
  defaultValue?: string;
  count?: number;
  [value: string]: unknown;
};

export type TranslatorEvent = "initialized" | "languageChanged";

export interface TranslatorSettings {
  resources: Resources;
  lng: string;
  fallbackLng: string;
  defaultNS: string;
}

const PLACEHOLDER = /\{\{\s*([^}\s]+)\s*\}\}/g;

export class Translator {
  isInitialized = false;
  language = "";
  private resources: Resources = {};
  private fallback = "";
  private defaultNS = "translation";
  private readonly listeners = new Map<TranslatorEvent, Set<(language: string) => void>>();

  /** The language texts are taken from (the current one when it has any, else the fallback). */
  get resolvedLanguage(): string | undefined {
    if (this.resources[this.language]) return this.language;
    return this.fallback || undefined;
  }

  init(settings: TranslatorSettings): Promise<this> {
    this.resources = JSON.parse(JSON.stringify(settings.resources)) as Resources;
    this.fallback = settings.fallbackLng;
    this.defaultNS = settings.defaultNS;
    this.language = settings.lng;
    this.isInitialized = true;
    this.emit("initialized");
    return Promise.resolve(this);
  }

  changeLanguage(language: string): Promise<void> {
    if (language !== this.language) {
      this.language = language;
      this.emit("languageChanged");
    }
    return Promise.resolve();
  }

  addResource(language: string, namespace: string, key: string, text: string): void {
    const namespaces = this.resources[language] ?? {};
    this.resources[language] = namespaces;
    const texts = namespaces[namespace] ?? {};
    namespaces[namespace] = texts;
    texts[key] = text;
  }

  t(key: string, options: TranslateOptions = {}): string {
    const separator = key.indexOf(":");
    const namespace = separator > 0 ? key.slice(0, separator) : this.defaultNS;
    const path = separator > 0 ? key.slice(separator + 1) : key;
    const found =
      this.lookUp(this.language, namespace, path, options.count) ??
      (this.fallback !== this.language
        ? this.lookUp(this.fallback, namespace, path, options.count)
        : undefined);
    const text = found ?? options.defaultValue ?? key;
    return text.replace(PLACEHOLDER, (whole, name: string) =>
      name in options && options[name] !== undefined ? String(options[name]) : whole,
    );
  }

  on(event: TranslatorEvent, listener: (language: string) => void): void {
    const set = this.listeners.get(event) ?? new Set();
    this.listeners.set(event, set);
    set.add(listener);
  }

  off(event: TranslatorEvent, listener: (language: string) => void): void {
    this.listeners.get(event)?.delete(listener);
  }

  private emit(event: TranslatorEvent): void {
    for (const listener of [...(this.listeners.get(event) ?? [])]) listener(this.language);
  }

  private lookUp(language: string, namespace: string, path: string, count?: number): string | undefined {
    let texts: string | Texts | undefined = this.resources[language]?.[namespace];
    const steps = path.split(".");
    const last = steps.pop() ?? "";
    for (const step of steps) texts = typeof texts === "object" ? texts[step] : undefined;
    if (typeof texts !== "object") return undefined;
    if (typeof count === "number") {
      const form = new Intl.PluralRules(language).select(count);
      const plural = texts[`${last}_${form}`] ?? texts[`${last}_other`];
      if (typeof plural === "string") return plural;
    }
    const text = texts[last];
    return typeof text === "string" ? text : undefined;
  }
}
