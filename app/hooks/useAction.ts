import { useCallback, useEffect, useRef, useState } from "react";
import { refusalText } from "@/services/api/refusal";
import { Alert } from "@/utils/Alert";
import { type Binding, bindRun, type Live } from "./useBinding";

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

export interface ActionOptions<A extends unknown[], R = unknown> {
  /** What a success does on screen (closes, alerts, opens), while the run's binding is still live. */
  done?: (result: R, ...args: A) => void;
  /** Shows the failure of a run whose binding is still live (its sheet is open, its target shown). */
  failed?: (thrown: unknown, ...args: A) => void;
  /** Names the write from its arguments (a row's delete), in place of the binding's refusal. */
  refusal?: (...args: A) => string;
}

/**
 * A reload that follows a write already recorded, inside an action: its failure is no refusal of
 * the write, so it resolves to undefined instead of failing the action.
 */
export function afterWrite<T>(reload: Promise<T>): Promise<T | undefined> {
  return reload.catch(() => undefined);
}

/** The arguments of a run of a `useLiveAction` action: all but its `live`. */
type RunArgs<F> = F extends (live: Live, ...args: infer A) => Promise<unknown> ? A : never;

/** The text of a refusal that landed after its sheet was left. */
export function lateRefusalText(refusal: string, thrown: unknown): string {
  return `${refusal} : ${refusalText(thrown, "Opération échouée")}`;
}

/**
 * Wraps the request of an action button: a second press while the first request runs is ignored
 * (checked synchronously, so two presses in one frame still send once), and `busy` tells the button.
 *
 * Every action states what its answer applies to (`useBinding`): a run belongs to the target and the
 * sheet it was started for. Once the target changes, the button is free again for the new one and
 * the old run's end reaches nobody, except a failure of a write whose binding names a refusal: that
 * write recorded nothing, so its refusal is told, naming its target, wherever the user is now.
 *
 * The action lets its failure escape (the lint refuses a catch inside it): what a failure shows goes
 * to `failed`, what a success shows to `done`, and each runs only while the run is live, so no
 * action checks by hand whether its sheet is still shown.
 */
export function useAction<F extends (...args: never[]) => Promise<unknown>>(
  action: F,
  binding: Binding,
  options: ActionOptions<Parameters<F>, Awaited<ReturnType<F>>> = {},
): ActionState<Parameters<F>, Awaited<ReturnType<F>>> {
  return useRun<Parameters<F>, Awaited<ReturnType<F>>>(
    (_live, ...args) => action(...args) as Promise<Awaited<ReturnType<F>>>,
    binding,
    options,
  );
}

/**
 * `useAction` for an action whose success does several things in turn and must know, between two
 * of them, whether its sheet is still shown (the menu's writes: close the box, reload, then tell):
 * it is handed its own run's `live`. Its failure escapes all the same.
 */
export function useLiveAction<F extends (live: Live, ...args: never[]) => Promise<unknown>>(
  action: F,
  binding: Binding,
  options: ActionOptions<RunArgs<F>, Awaited<ReturnType<F>>> = {},
): ActionState<RunArgs<F>, Awaited<ReturnType<F>>> {
  return useRun<RunArgs<F>, Awaited<ReturnType<F>>>(
    (live, ...args) => action(live, ...(args as never[])) as Promise<Awaited<ReturnType<F>>>,
    binding,
    options,
  );
}

/**
 * The one run of both: the action is inferred from its own arguments only (never from `done` or
 * `failed`), so an optional argument stays optional.
 */
function useRun<A extends unknown[], R>(
  action: (live: Live, ...args: A) => Promise<R>,
  binding: Binding,
  options: ActionOptions<A, R>,
): ActionState<A, R> {
  const [running, setRunning] = useState<Live | null>(null);
  const runningRef = useRef<Live | null>(null);
  const mounted = useRef(true);
  const actionRef = useRef(action);
  actionRef.current = action;
  const bindingRef = useRef(binding);
  bindingRef.current = binding;
  const optionsRef = useRef(options);
  optionsRef.current = options;

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = useCallback(async (...args: A): Promise<R | undefined> => {
    if (runningRef.current?.()) return undefined;
    const bound = bindingRef.current;
    const live = bindRun(bound);
    const refusal = optionsRef.current.refusal?.(...args) ?? bound.refusal;
    runningRef.current = live;
    setRunning(() => live);
    let result: R;
    try {
      result = await actionRef.current(live, ...args);
    } catch (thrown) {
      if (live()) {
        const failed = optionsRef.current.failed;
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
    if (!live()) return undefined;
    optionsRef.current.done?.(result, ...args);
    return result;
  }, []);

  return { run, busy: running?.() === true };
}
