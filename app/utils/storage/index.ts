import { storage } from "./store";

export { storage };

/** The stored string, or null when absent or unreadable. */
export function loadString(key: string): string | null {
  return storage.getString(key);
}

/** Stores a string; false when nothing could be stored. */
export function saveString(key: string, value: string): boolean {
  return storage.setString(key, value);
}

/** The stored JSON text parsed; the raw string when it is not JSON; null when absent. */
export function load<T = unknown>(key: string): T | string | null {
  const text = loadString(key);
  if (text === null) return null;
  try {
    return JSON.parse(text) as T;
  } catch {
    return text;
  }
}

/** Stores the value's JSON text; false when it cannot be turned into JSON or the write failed. */
export function save(key: string, value: unknown): boolean {
  let text: string | undefined;
  try {
    text = JSON.stringify(value);
  } catch {
    return false;
  }
  if (typeof text !== "string") return false;
  return saveString(key, text);
}

/** A JSON object's text parsed, or null when the text is empty, absent, not JSON or not an object. */
export function parseRecord<T>(text: string | null | undefined): T | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as unknown;
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as T) : null;
  } catch {
    return null;
  }
}

export function remove(key: string): void {
  storage.delete(key);
}

/** Removes every key of the store. */
export function clear(): void {
  storage.clearAll();
}

export * from "./keys";
export { KeyValueStore } from "./store";
export { useStorageString } from "./useStorageString";
