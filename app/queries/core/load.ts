/** Loads: each defined once by its domain as a keyed query, read by screens as a `LoadState`. */
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useCallback, useRef, useState } from "react";
import { LOAD_FAILED_TEXT, type LoadState, loadFailureText } from "./loadState";
import { type StoreKey, useSessionClient } from "./session";

/** One load of a domain: the key of what it reads, and the request that reads it. */
export interface ServerQuery<T> {
  readonly key: StoreKey;
  readonly load: () => Promise<T>;
}

/**
 * Defines a load for a domain file (`app/queries/<domain>.ts`): `key` starts with the domain's noun
 * and holds everything the request depends on (`["orders", storeId, filters]`), so two screens that
 * read the same thing share one entry and one request. A load that answers nothing is held as null.
 */
export function serverQuery<T>(key: StoreKey, load: () => Promise<T>): ServerQuery<T> {
  return { key, load };
}

export interface ServerLoadOptions<T> {
  /** The value of `data` before the key's first answer (and while the load is not enabled). */
  initial: T;
  /** False: nothing is requested, `data` is `initial` and `loading` false (no store chosen yet...). */
  enabled?: boolean;
  /**
   * Keep the previous key's data shown while a new key's first answer is awaited (`loaded` stays
   * false meanwhile). A failed first load of the new key goes back to `initial`, unless
   * `keepOnFailure`.
   */
  keepData?: boolean;
  /**
   * With `keepData`: a failed first load of a new key keeps the previous key's data too, for data
   * that names the selection it belongs to (a search's answer carries its query), so that the screen
   * can show it for what it is beside the failure.
   */
  keepOnFailure?: boolean;
  /** Loads the key again every so many milliseconds while it is shown. */
  pollMs?: number;
  /** The text of a failure without a message of its own ("Impossible de charger les commandes"). */
  fallbackError?: string;
}

/**
 * Reads a load from the session's store. What is shown is the entry of the key shown now: an answer
 * lands in its own key, so a late answer for another key never replaces, empties or closes what is
 * on screen. A failed refetch keeps the key's data, with its failure (`error`); one key's failure
 * never empties another's. A key in error is asked again on `reload`, at its next poll, and when a
 * screen that shows it is mounted again.
 */
export function useServerLoad<T>(query: ServerQuery<T>, options: ServerLoadOptions<T>): LoadState<T> {
  const {
    initial,
    enabled = true,
    keepData = false,
    keepOnFailure = false,
    pollMs,
    fallbackError = LOAD_FAILED_TEXT,
  } = options;
  const { queryClient } = useSessionClient();
  const loadRef = useRef(query.load);
  loadRef.current = query.load;
  const result = useQuery<T | null>({
    queryKey: query.key,
    queryFn: async () => (await loadRef.current()) ?? null,
    enabled,
    refetchInterval: enabled && pollMs ? pollMs : false,
    placeholderData: keepData ? keepPreviousData : undefined,
  });

  // The newest answer shown, whatever its key: what `keepOnFailure` keeps.
  const lastShown = useRef<{ value: T } | null>(null);
  let data: T = initial;
  if (enabled && result.data !== undefined) {
    data = result.data as T;
    lastShown.current = { value: data };
  } else if (enabled && keepData && keepOnFailure && result.isError && lastShown.current) {
    data = lastShown.current.value;
  }
  const shown = useRef(data);
  shown.current = data;

  // Busy from the press itself: a second press in the same moment finds it busy.
  const [pressed, setPressed] = useState(0);
  const refetch = useRef(result.refetch);
  refetch.current = result.refetch;
  const reload = useCallback(() => {
    setPressed((n) => n + 1);
    void refetch.current({ cancelRefetch: false }).finally(() => setPressed((n) => n - 1));
  }, []);

  const keyRef = useRef(query.key);
  keyRef.current = query.key;
  const setData = useCallback(
    (next: T | ((previous: T) => T)) => {
      const key = keyRef.current;
      // An answer still on its way was asked before this edit: it would put older data back.
      void queryClient.cancelQueries({ queryKey: key, exact: true });
      queryClient.setQueryData<T | null>(key, (previous) =>
        typeof next === "function"
          ? (next as (previous: T) => T)(previous === undefined ? shown.current : (previous as T))
          : next,
      );
    },
    [queryClient],
  );

  return {
    data,
    error: enabled && result.error ? loadFailureText(result.error, fallbackError) : null,
    loading: enabled && (result.isFetching || pressed > 0),
    loaded: enabled && result.data !== undefined && !result.isPlaceholderData,
    reload,
    setData,
  };
}
