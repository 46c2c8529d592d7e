import { type DependencyList, useCallback, useEffect, useRef, useState } from "react";
import { type LoadState, loadFailureText } from "@/queries/core/loadState";

export type { LoadState };

export interface LoadOptions<T> {
  /** The value of `data` before the first answer (and after a change of the dependencies). */
  initial: T;
  /** False: nothing is requested, `data` is `initial` and `loading` false (no store chosen yet...). */
  enabled?: boolean;
  /**
   * Keep the data shown while a request runs (true) or go back to `initial` (false, default). A
   * failed first load of a new selection never leaves the previous selection's data on screen.
   */
  keepData?: boolean;
  /**
   * With `keepData`: a failed first load of a new selection keeps the previous selection's data too,
   * for data that names the selection it belongs to (a search's answer carries its query), so that
   * the screen can show it for what it is beside the failure.
   */
  keepOnFailure?: boolean;
  /**
   * A value whose change loads the same selection again (a poll tick, a counter of saves), as
   * `reload` does: unlike a change of the dependencies, it drops no answer still on its way.
   */
  reloadKey?: unknown;
  /** The text of a failure without a message of its own. */
  fallbackError?: string;
}

function sameList(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((value, i) => Object.is(value, b[i]));
}

/**
 * Loads a value for a selection (the dependencies: a store, a filter, a date, a target) and loads it
 * again whenever the selection changes, `reload` is called or `reloadKey` changes.
 *
 * A change of selection drops every answer still on its way for the previous one. Requests of the
 * same selection overlap (a poll tick does not wait for the previous tick): each answer is applied
 * when it arrives, unless a newer request's answer was applied already. So a slow link never starves
 * a poll, and an older answer never replaces a newer one. Each request still ends with the client's
 * own time-out.
 */
export function useLoad<T>(
  load: () => Promise<T>,
  deps: DependencyList,
  options: LoadOptions<T>,
): LoadState<T> {
  const {
    initial,
    enabled = true,
    keepData = false,
    keepOnFailure = false,
    reloadKey,
    fallbackError = "Impossible de charger les données",
  } = options;
  const [data, setDataState] = useState<T>(initial);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(enabled);
  const [loaded, setLoaded] = useState(false);
  const [tick, setTick] = useState(0);
  const loadRef = useRef(load);
  loadRef.current = load;
  const initialRef = useRef(initial);
  initialRef.current = initial;
  const keepRef = useRef(keepData);
  keepRef.current = keepData;
  const keepOnFailureRef = useRef(keepData && keepOnFailure);
  keepOnFailureRef.current = keepData && keepOnFailure;
  const fallbackRef = useRef(fallbackError);
  fallbackRef.current = fallbackError;

  // The selection the requests belong to, and within it the sequence of the newest request sent and
  // of the newest one whose answer was applied.
  const selection = useRef(0);
  const sent = useRef(0);
  const applied = useRef(0);
  const holds = useRef(false);
  const lastSelection = useRef<readonly unknown[] | null>(null);

  useEffect(
    () => () => {
      // Gone: nothing still on its way is applied, and a mount again starts a new selection.
      selection.current++;
      lastSelection.current = null;
    },
    [],
  );

  // biome-ignore lint/correctness/useExhaustiveDependencies: the caller's dependencies decide when to load
  useEffect(() => {
    const key = [enabled, ...deps];
    const changed = lastSelection.current === null || !sameList(lastSelection.current, key);
    lastSelection.current = key;
    if (changed) {
      selection.current++;
      sent.current = 0;
      applied.current = 0;
      holds.current = false;
      setLoaded(false);
      setError(null);
      if (!enabled || !keepRef.current) setDataState(initialRef.current);
    }
    if (!enabled) {
      setLoading(false);
      return;
    }
    if (!changed && !keepRef.current) setDataState(initialRef.current);
    if (!changed) setError(null);

    const mine = selection.current;
    const seq = ++sent.current;
    setLoading(true);
    let request: Promise<T>;
    try {
      request = loadRef.current();
    } catch (thrown) {
      request = Promise.reject(thrown);
    }
    const settle = (apply: () => void) => {
      if (selection.current !== mine || seq <= applied.current) return;
      applied.current = seq;
      apply();
      if (seq === sent.current) setLoading(false);
    };
    request.then(
      (value) =>
        settle(() => {
          holds.current = true;
          setDataState(value);
          setError(null);
          setLoaded(true);
        }),
      (thrown: unknown) =>
        settle(() => {
          // Data shown for another selection goes; this selection's own stays (a failed reload).
          if (!holds.current && !keepOnFailureRef.current) setDataState(initialRef.current);
          setError(loadFailureText(thrown, fallbackRef.current));
        }),
    );
  }, [enabled, tick, reloadKey, ...deps]);

  // Busy from the press itself, not from the effect that sends: a second press of a button that
  // reads `loading` in the same moment finds it busy.
  const reload = useCallback(() => {
    setLoading(true);
    setTick((n) => n + 1);
  }, []);
  const setData = useCallback((next: T | ((previous: T) => T)) => {
    applied.current = sent.current;
    holds.current = true;
    setLoading(false);
    setLoaded(true);
    setDataState(next as T);
  }, []);

  return { data, error, loading, loaded, reload, setData };
}
