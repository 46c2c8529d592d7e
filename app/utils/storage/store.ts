/**
 * The one key-value store of strings behind the storage wrapper and the key bindings.
 *
 * It lives in the web view's local storage (one entry per key, no prefix). When local storage is
 * missing or refuses a probe write, it falls back to a map in memory for the life of the page.
 * Nothing here throws: a failed read is an absent value, a failed write keeps the old value.
 */

type Listener = () => void;

interface Backend {
  get(key: string): string | null;
  set(key: string, value: string): void;
  remove(key: string): void;
  clear(): void;
  keys(): string[];
}

function memoryBackend(): Backend {
  const map = new Map<string, string>();
  return {
    get: (key) => map.get(key) ?? null,
    set: (key, value) => {
      map.set(key, value);
    },
    remove: (key) => {
      map.delete(key);
    },
    clear: () => map.clear(),
    keys: () => [...map.keys()],
  };
}

function webBackend(ls: Storage): Backend {
  return {
    get: (key) => ls.getItem(key),
    set: (key, value) => ls.setItem(key, value),
    remove: (key) => ls.removeItem(key),
    clear: () => ls.clear(),
    keys: () => {
      const out: string[] = [];
      for (let i = 0; i < ls.length; i++) {
        const k = ls.key(i);
        if (k !== null) out.push(k);
      }
      return out;
    },
  };
}

const PROBE_KEY = "__storage_probe__";

function openBackend(): { backend: Backend; persistent: boolean } {
  try {
    const ls = globalThis.localStorage;
    if (ls) {
      ls.setItem(PROBE_KEY, PROBE_KEY);
      const ok = ls.getItem(PROBE_KEY) === PROBE_KEY;
      ls.removeItem(PROBE_KEY);
      if (ok) return { backend: webBackend(ls), persistent: true };
    }
  } catch {
    // fall through to the in-memory store
  }
  console.warn("Local storage is not available: settings are kept in memory until the page closes.");
  return { backend: memoryBackend(), persistent: false };
}

function validKey(key: string): boolean {
  return typeof key === "string" && !key.includes("\\");
}

export class KeyValueStore {
  private readonly backend: Backend;
  /** True when values survive a reload (local storage), false for the in-memory fallback. */
  readonly persistent: boolean;
  private readonly listeners = new Map<string, Set<Listener>>();

  constructor(backend?: Backend) {
    if (backend) {
      this.backend = backend;
      this.persistent = false;
    } else {
      const opened = openBackend();
      this.backend = opened.backend;
      this.persistent = opened.persistent;
    }
  }

  getString(key: string): string | null {
    if (!validKey(key)) return null;
    try {
      const value = this.backend.get(key);
      return typeof value === "string" ? value : null;
    } catch {
      return null;
    }
  }

  /** Stores a string; false when the key is refused or the write failed (the old value stays). */
  setString(key: string, value: string): boolean {
    if (!validKey(key)) return false;
    try {
      this.backend.set(key, String(value));
    } catch {
      return false;
    }
    this.notify(key);
    return true;
  }

  delete(key: string): void {
    if (!validKey(key)) return;
    try {
      this.backend.remove(key);
    } catch {
      return;
    }
    this.notify(key);
  }

  clearAll(): void {
    try {
      this.backend.clear();
    } catch {
      // leave the store as it is
    }
    for (const key of [...this.listeners.keys()]) this.notify(key);
  }

  keys(): string[] {
    try {
      return this.backend.keys();
    } catch {
      return [];
    }
  }

  /** Calls `listener` after every write or removal of `key`; returns the unsubscribe function. */
  subscribe(key: string, listener: Listener): () => void {
    let set = this.listeners.get(key);
    if (!set) {
      set = new Set();
      this.listeners.set(key, set);
    }
    set.add(listener);
    return () => {
      const current = this.listeners.get(key);
      if (!current) return;
      current.delete(listener);
      if (current.size === 0) this.listeners.delete(key);
    };
  }

  private notify(key: string): void {
    const set = this.listeners.get(key);
    if (!set) return;
    for (const listener of [...set]) {
      try {
        listener();
      } catch (error) {
        console.error(error);
      }
    }
  }
}

export type { Backend };
export { memoryBackend };

/** The shared store instance, used by the wrapper and by every key binding. */
export const storage = new KeyValueStore();
