import { type DependencyList, useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "@/services/api/api";

export interface LoadState<T> {
  /** The last answer of the newest request; `initial` until one arrives. */
  data: T;
  /** The text of the newest request's failure, null when it succeeded or is still running. */
  error: string | null;
  /** True while the newest request runs. */
  loading: boolean;
  /** Starts a new request; the answer of any earlier one still running is dropped. */
  reload: () => void;
  /** Replaces the data in place (an optimistic edit); a request still running is dropped. */
  setData: (next: T | ((previous: T) => T)) => void;
}

export interface LoadOptions<T> {
  /** The value of `data` before the first answer (and after a change of the dependencies). */
  initial: T;
  /** False: nothing is requested, `data` is `initial` and `loading` false (no store chosen yet...). */
  enabled?: boolean;
  /** Keep the previous data while a reload runs (true) or go back to `initial` (false, default). */
  keepData?: boolean;
  /** The text of a failure without a message of its own. */
  fallbackError?: string;
}

/**
 * Loads a value and loads it again whenever the dependencies change or `reload` is called. Every
 * request carries a generation: only the newest one may write its answer, so a slow answer for an
 * earlier store, filter, date or target never replaces the answer for the current one.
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
    fallbackError = "Impossible de charger les données",
  } = options;
  const [data, setDataState] = useState<T>(initial);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(enabled);
  const [tick, setTick] = useState(0);
  const generation = useRef(0);
  const loadRef = useRef(load);
  loadRef.current = load;
  const initialRef = useRef(initial);
  initialRef.current = initial;
  const keepRef = useRef(keepData);
  keepRef.current = keepData;

  // biome-ignore lint/correctness/useExhaustiveDependencies: the caller's dependencies decide when to load
  useEffect(() => {
    const mine = ++generation.current;
    if (!enabled) {
      setDataState(initialRef.current);
      setError(null);
      setLoading(false);
      return;
    }
    if (!keepRef.current) setDataState(initialRef.current);
    setError(null);
    setLoading(true);
    let request: Promise<T>;
    try {
      request = loadRef.current();
    } catch (thrown) {
      request = Promise.reject(thrown);
    }
    request.then(
      (value) => {
        if (generation.current !== mine) return;
        setDataState(value);
        setLoading(false);
      },
      (thrown: unknown) => {
        if (generation.current !== mine) return;
        setError(errorText(thrown, fallbackError));
        setLoading(false);
      },
    );
    return () => {
      // A request still running when the dependencies change or the screen goes is superseded.
      if (generation.current === mine) generation.current++;
    };
  }, [enabled, tick, ...deps]);

  const reload = useCallback(() => setTick((n) => n + 1), []);
  const setData = useCallback((next: T | ((previous: T) => T)) => {
    generation.current++;
    setLoading(false);
    setDataState(next as T);
  }, []);

  return { data, error, loading, reload, setData };
}
