import { useCallback, useEffect, useRef, useState } from "react";
import { errorText } from "@/services/api/apiErrors";
import { Alert } from "@/utils/Alert";
import type { Binding, Live } from "./useBinding";

export interface ActionState<A extends unknown[], R> {
  /**
   * Runs the action, or does nothing (resolving to undefined) while an earlier run for the same
   * target has not ended. A run whose binding has ended by the time it ends resolves to undefined,
   * even when it failed: its answer is no longer the screen's. A failure of a live run goes to
   * `failed` when given, else to the caller as the action threw it.
   */
  run: (...args: A) => Promise<R | undefined>;
  /** True while a run is in progress (for the current target): the button shows it and ignores presses. */
  busy: boolean;
}

export interface ActionOptions<A extends unknown[]> {
  /** Shows the failure of a run whose binding is still live (its sheet is open, its target shown). */
  failed?: (thrown: unknown, ...args: A) => void;
  /** Names the write from its arguments (a row's delete), in place of the binding's refusal. */
  refusal?: (...args: A) => string;
}

/** The text of a refusal that landed after its sheet was left. */
export function lateRefusalText(refusal: string, thrown: unknown): string {
  return `${refusal} : ${errorText(thrown, "Opération échouée")}`;
}

/**
 * Wraps the request of an action button: a second press while the first request runs is ignored
 * (checked synchronously, so two presses in one frame still send once), and `busy` tells the button.
 *
 * Every action states what its answer applies to (`useBinding`): a run belongs to the target and the
 * sheet it was started for. Once the target changes, the button is free again for the new one and
 * the old run's end reaches nobody, except a failure of a write whose binding names a refusal: that
 * write recorded nothing, so its refusal is told, naming its target, wherever the user is now.
 */
export function useAction<A extends unknown[], R>(
  action: (...args: A) => Promise<R>,
  binding: Binding,
  options: ActionOptions<A> = {},
): ActionState<A, R> {
  const [running, setRunning] = useState<Live | null>(null);
  const runningRef = useRef<Live | null>(null);
  const mounted = useRef(true);
  const actionRef = useRef(action);
  actionRef.current = action;
  const bindingRef = useRef(binding);
  bindingRef.current = binding;
  const failedRef = useRef(options.failed);
  failedRef.current = options.failed;
  const refusalRef = useRef(options.refusal);
  refusalRef.current = options.refusal;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = useCallback(async (...args: A): Promise<R | undefined> => {
    if (runningRef.current?.()) return undefined;
    const bound = bindingRef.current;
    const live = bound.bind();
    const refusal = refusalRef.current?.(...args) ?? bound.refusal;
    runningRef.current = live;
    setRunning(() => live);
    let result: R;
    try {
      result = await actionRef.current(...args);
    } catch (thrown) {
      if (live()) {
        const failed = failedRef.current;
        if (!failed) throw thrown;
        failed(thrown, ...args);
      } else if (refusal !== null) {
        Alert.alert("Erreur", lateRefusalText(refusal, thrown));
      }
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
