import { useSyncExternalStore } from "react";

/** One value that lives as long as the page, read anywhere and drawn by the components that use it. */
export interface PageValue<T> {
  get: () => T;
  /** Replaces the value and redraws its readers; an equal value changes nothing. */
  set: (next: T) => void;
  subscribe: (listener: () => void) => () => void;
  /** The value, redrawing the calling component when it changes. */
  use: () => T;
}

export function createPageValue<T>(initial: T): PageValue<T> {
  let current = initial;
  const listeners = new Set<() => void>();
  const get = () => current;
  const subscribe = (listener: () => void) => {
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  };
  return {
    get,
    set(next) {
      if (Object.is(next, current)) return;
      current = next;
      for (const listener of [...listeners]) listener();
    },
    subscribe,
    use: () => useSyncExternalStore(subscribe, get, get),
  };
}
