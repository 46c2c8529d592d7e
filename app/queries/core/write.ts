/**
 * Writes: what a screen has in flight lives in the session's store (TanStack Query's mutation
 * cache), keyed by its target and kind, so every screen and every opening knows a write still
 * running, whatever was closed, folded or remounted since.
 */
import { hashKey, type Mutation, type QueryClient } from "@tanstack/react-query";
import { useCallback, useRef, useSyncExternalStore } from "react";
import {
  type ActionOptions,
  type ActionState,
  endFailedRun,
  lateLostText,
  type ReadBack,
  readAgainAfterLoss,
} from "@/hooks/useAction";

import { type Binding, bindRun, type Live } from "@/hooks/useBinding";
import { nameIntent, startNamed } from "./intent";
import { useSessionClient } from "./session";

/**
 * What a write is about, and what it does to it: its target's noun, its id ("new" for a record not
 * created yet) and its kind: `["item", id, "save"]`, `["item", "new", "create"]`,
 * `["card", id, "purchase"]`, `["order", id, "payment"]`. One write at a time runs for a key.
 */
export type WriteKey = readonly [string, ...(string | number)[]];

export interface WriteOptions<A extends unknown[], R> extends ActionOptions<A, R> {
  /**
   * The key of the write: a fixed one, or one named from the run's arguments (a row's delete:
   * `(row) => ["item", row.id, "delete"]`).
   */
  key: WriteKey | ((...args: A) => WriteKey);
}

export interface WriteState<A extends unknown[], R> extends ActionState<A, R> {
  /**
   * Whether a run for the key of these arguments is pending anywhere in the session (a write whose
   * key is named from its arguments has no `busy`: its type leaves it out).
   */
  pendingFor: (...args: A) => boolean;
}

/** The pending run of a key in the store, if any (at most one: `run` starts none while one is). */
function pendingRun(client: QueryClient, key: WriteKey): Mutation | undefined {
  return client.getMutationCache().find({ mutationKey: key, exact: true, status: "pending" });
}

/** The keys of every pending write, as one text (a snapshot that compares by value). */
function pendingKeys(client: QueryClient): string {
  return client
    .getMutationCache()
    .findAll({ status: "pending" })
    .map((mutation) => hashKey(mutation.options.mutationKey ?? []))
    .join("\n");
}

/** Whether a write with this key is pending in the session's store. */
export function isWritePending(client: QueryClient, key: WriteKey): boolean {
  return pendingRun(client, key) !== undefined;
}

/**
 * Starts `start` now as the pending write of `key` in the store, with `args` as its arguments, and
 * resolves or rejects as it does: every screen that names the key shows it busy, and sends nothing,
 * until it ends. The caller checks first that none is pending for the key.
 */
export function runAsPending<A, R>(
  client: QueryClient,
  key: WriteKey,
  args: A,
  start: () => Promise<R>,
): Promise<R> {
  let started: Promise<R> | null = null;
  const mutation = client.getMutationCache().build<R, unknown, A, unknown>(client, {
    mutationKey: key,
    mutationFn: () => started ?? Promise.reject(new Error("write not started")),
  });
  const settled = mutation.execute(args);
  // Its request leaves now (the store runs a write's function a moment later).
  started = (async () => start())();
  // Its failure is handled through `settled`; this only keeps it from being reported unhandled
  // before the store takes it.
  started.catch(() => undefined);
  return settled;
}

/**
 * Follows the store's writes without waiting: the store's own hooks tell a change at the next tick,
 * and a button must show busy in the render that follows the press.
 */
function useWriteStore<S>(client: QueryClient, read: () => S): S {
  const subscribe = useCallback(
    (changed: () => void) => client.getMutationCache().subscribe(() => changed()),
    [client],
  );
  return useSyncExternalStore(subscribe, read, read);
}

/** The pending run of `key` (re-rendered when one starts or ends). */
function usePendingRun(key: WriteKey | null): Mutation | undefined {
  const { queryClient } = useSessionClient();
  const hash = key ? hashKey(key) : null;
  const keyRef = useRef(key);
  keyRef.current = key;
  // biome-ignore lint/correctness/useExhaustiveDependencies: the key is read through its hash
  const read = useCallback(
    () => (keyRef.current ? pendingRun(queryClient, keyRef.current) : undefined),
    [queryClient, hash],
  );
  return useWriteStore(queryClient, read);
}

/**
 * The arguments of the run pending for `key`, wherever it was started (another opening of the same
 * sheet, a screen left since), or undefined when none is: a sheet reopened during its save shows the
 * values being saved.
 */
export function usePendingWrite<A extends unknown[] = unknown[]>(key: WriteKey | null): A | undefined {
  return usePendingRun(key)?.state.variables as A | undefined;
}

/** True while a write with `key` is pending anywhere in the session. */
export function useWriteBusy(key: WriteKey | null): boolean {
  return usePendingRun(key) !== undefined;
}

export { lateLostText };

/**
 * A button's write. `run` sends nothing (resolving to undefined) while a run with the same key is
 * pending anywhere in the session: checked synchronously, so two presses in one frame, a reopened
 * sheet or a remounted form still send once; `busy` is true meanwhile, on every screen that names
 * the key.
 *
 * The binding rule holds on top of the store: `done` and `failed` run only while the run's binding
 * is live (its sheet shown, its target the same); a refusal that lands once it has ended is told,
 * naming its target, by the binding's refusal (or `refusal`); a lost answer says the write may have
 * been recorded, never that it was refused, and is told by the layer alone, naming the write,
 * whether its sheet is still shown or not: `failed` gets refusals only, and `lost` what the screen
 * gives back or reads again first. A run whose binding has ended resolves to
 * undefined. The action lets its failure escape (the lint refuses a catch inside it).
 */
export function useAction<F extends (...args: never[]) => Promise<unknown>>(
  action: F,
  binding: Binding,
  options: WriteOptions<Parameters<F>, Awaited<ReturnType<F>>> & { key: WriteKey },
): WriteState<Parameters<F>, Awaited<ReturnType<F>>>;
/** With a key named from the run's arguments there is no one `busy`: ask `pendingFor(args)`. */
export function useAction<F extends (...args: never[]) => Promise<unknown>>(
  action: F,
  binding: Binding,
  options: WriteOptions<Parameters<F>, Awaited<ReturnType<F>>>,
): Omit<WriteState<Parameters<F>, Awaited<ReturnType<F>>>, "busy">;
export function useAction<F extends (...args: never[]) => Promise<unknown>>(
  action: F,
  binding: Binding,
  options: WriteOptions<Parameters<F>, Awaited<ReturnType<F>>>,
): WriteState<Parameters<F>, Awaited<ReturnType<F>>> {
  return useWrite<Parameters<F>, Awaited<ReturnType<F>>>(
    (_live, ...args) => action(...args) as Promise<Awaited<ReturnType<F>>>,
    binding,
    options,
  );
}

/** The arguments of a run of a `useLiveAction` action: all but its `live`. */
type RunArgs<F> = F extends (live: Live, ...args: infer A) => Promise<unknown> ? A : never;

/**
 * `useAction` for an action whose success does several things in turn and must know, between two
 * of them, whether its sheet is still shown: it is handed its own run's `live`.
 */
export function useLiveAction<F extends (live: Live, ...args: never[]) => Promise<unknown>>(
  action: F,
  binding: Binding,
  options: WriteOptions<RunArgs<F>, Awaited<ReturnType<F>>> & { key: WriteKey },
): WriteState<RunArgs<F>, Awaited<ReturnType<F>>>;
export function useLiveAction<F extends (live: Live, ...args: never[]) => Promise<unknown>>(
  action: F,
  binding: Binding,
  options: WriteOptions<RunArgs<F>, Awaited<ReturnType<F>>>,
): Omit<WriteState<RunArgs<F>, Awaited<ReturnType<F>>>, "busy">;
export function useLiveAction<F extends (live: Live, ...args: never[]) => Promise<unknown>>(
  action: F,
  binding: Binding,
  options: WriteOptions<RunArgs<F>, Awaited<ReturnType<F>>>,
): WriteState<RunArgs<F>, Awaited<ReturnType<F>>> {
  return useWrite<RunArgs<F>, Awaited<ReturnType<F>>>(
    (live, ...args) => action(live, ...(args as never[])) as Promise<Awaited<ReturnType<F>>>,
    binding,
    options,
  );
}

function useWrite<A extends unknown[], R>(
  action: (live: Live, ...args: A) => Promise<R>,
  binding: Binding,
  options: WriteOptions<A, R>,
): WriteState<A, R> {
  const { queryClient } = useSessionClient();
  const actionRef = useRef(action);
  actionRef.current = action;
  const bindingRef = useRef(binding);
  bindingRef.current = binding;
  const optionsRef = useRef(options);
  optionsRef.current = options;

  const keyOf = useCallback((args: A): WriteKey => {
    const key = optionsRef.current.key;
    return typeof key === "function" ? key(...args) : key;
  }, []);

  const run = useCallback(
    async (...args: A): Promise<R | undefined> => {
      const key = keyOf(args);
      if (isWritePending(queryClient, key)) return undefined;
      const bound = bindingRef.current;
      const live = bindRun(bound);
      const refusal = optionsRef.current.refusal?.(...args) ?? bound.refusal;
      // What a lost attempt of its intent (same key) tells once its outcome is known names it so.
      nameIntent(queryClient, key, refusal);
      // The action of this press, started at the press itself: what it sends is what the form held
      // then.
      const action = actionRef.current;
      // After a lost answer the screen reads its target again while the write is still pending:
      // its button stays busy until the row shows what is recorded.
      let readAgain: ReadBack | undefined;
      const settled = runAsPending(queryClient, key, args, () =>
        startNamed(refusal, () => action(live, ...args)).catch(async (thrown: unknown) => {
          readAgain = await readAgainAfterLoss({ thrown, args, live, refusal, options: optionsRef.current });
          throw thrown;
        }),
      );
      let result: R;
      try {
        result = await settled;
      } catch (thrown) {
        await endFailedRun({
          thrown,
          args,
          live,
          refusal,
          options: optionsRef.current,
          readAgain,
        });
        return undefined;
      }
      if (!live()) return undefined;
      optionsRef.current.done?.(result, ...args);
      return result;
    },
    [queryClient, keyOf],
  );

  const fixed = typeof options.key === "function" ? null : options.key;
  const busy = usePendingRun(fixed) !== undefined;
  // With a key named from the arguments: re-rendered whenever the set of pending writes changes, so
  // that `pendingFor` is read afresh.
  useWriteStore(queryClient, () => (fixed ? "" : pendingKeys(queryClient)));
  const pendingFor = useCallback(
    (...args: A) => isWritePending(queryClient, keyOf(args)),
    [queryClient, keyOf],
  );
  return { run, busy, pendingFor };
}
