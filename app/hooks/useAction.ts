import { useCallback, useEffect, useRef, useState } from "react";

export interface ActionState<A extends unknown[], R> {
  /**
   * Runs the action, or does nothing (resolving to undefined) while an earlier run has not ended.
   * A failure is passed on to the caller as the action threw it.
   */
  run: (...args: A) => Promise<R | undefined>;
  /** True while a run is in progress: the button shows it and ignores presses. */
  busy: boolean;
}

/**
 * Wraps the request of an action button: a second press while the first request runs is ignored
 * (checked synchronously, so two presses in one frame still send once), and `busy` tells the button.
 */
export function useAction<A extends unknown[], R>(action: (...args: A) => Promise<R>): ActionState<A, R> {
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const mounted = useRef(true);
  const actionRef = useRef(action);
  actionRef.current = action;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = useCallback(async (...args: A): Promise<R | undefined> => {
    if (running.current) return undefined;
    running.current = true;
    setBusy(true);
    try {
      return await actionRef.current(...args);
    } finally {
      running.current = false;
      if (mounted.current) setBusy(false);
    }
  }, []);

  return { run, busy };
}
