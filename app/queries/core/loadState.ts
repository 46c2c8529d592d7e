/** What a screen reads of a load: the one shape every list, figure and `ListState` takes. */
import { errorText, isTimeout } from "@/services/api/apiErrors";

export interface LoadState<T> {
  /** The newest answer applied; `initial` until one arrives for the selection. */
  data: T;
  /** The text of the newest failure applied, null when an answer came after it or none came yet. */
  error: string | null;
  /** True while a request of the selection runs, and from the press of `reload` on. */
  loading: boolean;
  /**
   * True once `data` holds an answer (or an edit) of the selection on screen; false while the first
   * answer of a new selection is awaited, even when `keepData` still shows the previous one.
   */
  loaded: boolean;
  /** Loads the same selection again; busy (`loading`) from the press itself. */
  reload: () => void;
  /** Replaces the data in place (an edit, a write's answer); the requests still running are dropped. */
  setData: (next: T | ((previous: T) => T)) => void;
}

export const LOAD_FAILED_TEXT = "Impossible de charger les données";

/**
 * The text of a failed load: the back-end's own text, else what the transport says. A load that got
 * no answer in time is told as a load that failed, with the screen's own words: a read records
 * nothing, so nothing "may have been recorded".
 */
export function loadFailureText(thrown: unknown, fallback: string = LOAD_FAILED_TEXT): string {
  if (isTimeout(thrown)) return `${fallback} : le serveur n'a pas répondu à temps.`;
  return errorText(thrown, fallback);
}
