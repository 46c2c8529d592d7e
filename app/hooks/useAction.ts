import { useCallback, useEffect, useRef, useState } from "react";
import type { Binding, Live } from "./useBinding";

export interface ActionState<A extends unknown[], R> {
  /**
   * Runs the action, or does nothing (resolving to undefined) while an earlier run has not ended.
   * A failure is passed on to the caller as the action threw it. A bound action whose target has
   * changed or whose sheet has gone by the time it ends resolves to undefined, even when it failed:
   * its answer is no longer the screen's.
   */
  run: (...args: A) => Promise<R | undefined>;
  /** True while a run is in progress (for the current target): the button shows it and ignores presses. */
  busy: boolean;
}

const UNBOUND: Live = () => true;

/**
 * Wraps the request of an action button: a second press while the first request runs is ignored
 * (checked synchronously, so two presses in one frame still send once), and `busy` tells the button.
 * Given a binding (`useBinding`), a run belongs to the target it was started for: once the target
 * changes, the button is free again for the new one and the old run's end reaches nobody.
 */
export function useAction<A extends unknown[], R>(
  action: (...args: A) => Promise<R>,
  binding?: Binding,
): ActionState<A, R> {
  const [running, setRunning] = useState<Live | null>(null);
  const runningRef = useRef<Live | null>(null);
  const mounted = useRef(true);
  const actionRef = useRef(action);
  actionRef.current = action;
  const bindingRef = useRef(binding);
  bindingRef.current = binding;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = useCallback(async (...args: A): Promise<R | undefined> => {
    if (runningRef.current?.()) return undefined;
    const live = bindingRef.current?.bind() ?? UNBOUND;
    runningRef.current = live;
    setRunning(() => live);
    let result: R;
    try {
      result = await actionRef.current(...args);
    } catch (thrown) {
      if (live()) throw thrown;
      return undefined;
    } finally {
      if (runningRef.current === live) {
        runningRef.current = null;
        if (mounted.current) setRunning(null);
      }
    }
    return live() ? result : undefined;
  }, []);

  return { run, busy: running?.() === true };
}
