import { useCallback, useSyncExternalStore } from "react";
import { type KeyValueStore, storage as sharedStorage } from "./store";

export type StorageSetter = (value?: string | number | boolean | null) => void;

/**
 * Binds a component to one key: the current string (undefined when absent) and a setter that
 * stores a string (numbers and booleans as their text) or deletes the key when given no value.
 * Every write of the key, through this setter or the wrapper, redraws every bound component.
 */
export function useStorageString(
  key: string,
  store: KeyValueStore = sharedStorage,
): [string | undefined, StorageSetter] {
  const subscribe = useCallback((onChange: () => void) => store.subscribe(key, onChange), [store, key]);
  const snapshot = useCallback(() => store.getString(key) ?? undefined, [store, key]);
  const value = useSyncExternalStore(subscribe, snapshot, snapshot);
  const setValue = useCallback<StorageSetter>(
    (next) => {
      if (next === undefined || next === null) store.delete(key);
      else store.setString(key, String(next));
    },
    [store, key],
  );
  return [value, setValue];
}
