import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { isLostAnswer, requestKindOf } from "@/services/api/apiErrors";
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
  /**
   * Shows the refusal of a run whose binding is still live (its sheet is open, its target shown):
   * the back-end's own text (403, 409, 400), a check of the screen. The lost answer of a write never
   * comes here: it may have been recorded, and `useAction` tells it, naming the write (see `lost`,
   * `sets`). A read (a binding that names no refusal) gets every failure here, its lost answer with
   * the transport's words, which say nothing was recorded; a run that names no refusal but whose
   * lost request was a write is told as a write all the same.
   */
  failed?: (refusal: unknown, ...args: A) => void;
  /**
   * What a live run gives back or reads again when its answer was lost (a row enabled again, an
   * optimistic change undone, its target reloaded: awaited), before `useAction` tells the user the
   * write may have been recorded. Its own failure is not told: the loss is.
   */
  lost?: (...args: A) => unknown;
  /**
   * Declares a write that sets its target to a state named by its arguments ("active: false",
   * "ready"), which sent again lands in the same state, and reads that target back (awaited) after
   * a lost answer: the loss is then told as "what is shown is what is recorded", and pressing again
   * as safe. A write that flips, adds, deletes or creates is no such write: it leaves this out and
   * its loss is told with a word of caution, unless it went with its intent's key.
   */
  sets?: (...args: A) => unknown;
  /** Names the write from its arguments (a row's delete), in place of the binding's refusal. */
  refusal?: (...args: A) => string;
}

/**
 * `useAction`'s options for a screen drawn before any session (sign-in, registration): `key` names
 * the write, so that a run still going is known, busy and sent once, on every opening of the screen.
 */
export interface GuestActionOptions<A extends unknown[], R = unknown> extends ActionOptions<A, R> {
  key?: string;
}

/** The guest writes in flight, by key: there is no session's store yet to keep them. */
const guestRuns = new Set<string>();
const guestListeners = new Set<() => void>();

function setGuestRun(key: string, running: boolean): void {
  if (running) guestRuns.add(key);
  else guestRuns.delete(key);
  for (const listener of [...guestListeners]) listener();
}

function subscribeGuestRuns(listener: () => void): () => void {
  guestListeners.add(listener);
  return () => {
    guestListeners.delete(listener);
  };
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

/** The subject of a binding's refusal ("Réassort de Lait refusé" → "Réassort de Lait"). */
export function subjectOf(refusal: string): string {
  return refusal.replace(/\s+(refusée?s?|impossibles?)$/u, "");
}

/**
 * How a lost write is told, from how it was sent and what its screen read back:
 * - "keyed": sent with its intent's key; the next press reads its outcome back before sending
 *   anything, so pressing again is safe;
 * - "sets": it sets a state, and its target was read back: what is shown is what is recorded;
 * - "unsure": anything else (a toggle, an addition, a delete, a state not read back): it may have
 *   been recorded, and what is shown is to be checked before pressing again.
 */
export type LostWrite = "keyed" | "sets" | "unsure";

/** A keyed write's lost answer: its outcome is read back at the next press. */
export const LOST_KEYED_TEXT =
  "La connexion a été perdue : l'action a peut-être été enregistrée. Vous pouvez appuyer de nouveau sans risque.";

/** A state-setting write's lost answer, its target read back since. */
export const LOST_SETS_TEXT =
  "La connexion a été perdue. L'état affiché est celui enregistré : s'il n'est pas celui voulu, vous pouvez appuyer de nouveau sans risque.";

/** Any other write's lost answer: nothing says pressing again is safe. */
export const LOST_UNSURE_TEXT =
  "La connexion a été perdue : l'action a peut-être été enregistrée. Vérifiez l'état affiché avant d'appuyer de nouveau.";

const LOST_TEXTS: Record<LostWrite, string> = {
  keyed: LOST_KEYED_TEXT,
  sets: LOST_SETS_TEXT,
  unsure: LOST_UNSURE_TEXT,
};

/** What a lost answer of a write tells, naming the write (its refusal's subject). */
export function lostWriteText(refusal: string, lost: LostWrite): string {
  return `${subjectOf(refusal)} : ${LOST_TEXTS[lost]}`;
}

/** What a write whose answer was lost after its sheet had gone says: nothing was read back. */
export function lateLostText(refusal: string, thrown?: unknown): string {
  return lostWriteText(refusal, requestKindOf(thrown) === "keyed" ? "keyed" : "unsure");
}

/** How a lost write is told, once its screen read back (or not) what it must. */
function lostWriteOf(thrown: unknown, readBack: ReadBack): LostWrite {
  if (requestKindOf(thrown) === "keyed") return "keyed";
  return readBack === "read" ? "sets" : "unsure";
}

/** What a write that failed once its sheet had gone tells: a refusal, or that it may be recorded. */
export function tellLateFailure(refusal: string, thrown: unknown): void {
  if (isLostAnswer(thrown)) Alert.alert("Connexion perdue", lateLostText(refusal, thrown));
  else Alert.alert("Erreur", lateRefusalText(refusal, thrown));
}

/**
 * What a live run read again after its answer was lost: nothing ("none"), its target read back as a
 * state-setting write declares (`sets`: "read"), or that read failed ("unread").
 */
export type ReadBack = "none" | "read" | "unread";

/** How a run's failure ends on screen: what `useAction`'s runs share. */
export interface FailedRun<A extends unknown[]> {
  thrown: unknown;
  args: A;
  live: Live;
  /** What names the write (its binding's refusal, or `refusal` of its arguments); null for a read. */
  refusal: string | null;
  options: Pick<ActionOptions<A>, "failed" | "lost" | "sets">;
  /** `lost` and `sets` have run already, while the write was still pending (its button busy). */
  readAgain?: ReadBack;
}

/** What names a write whose screen gave it no name, when its lost request shows it wrote. */
const UNNAMED_WRITE = "L'opération";

/**
 * The name a lost answer is told by, when it is a write's: the run's refusal, or, for a run that
 * named none, a generic one when what was lost is known to be a write (so a write no screen named
 * still says it may have been recorded). Null for a read's loss, which goes to `failed`.
 */
function lostWriteName(thrown: unknown, refusal: string | null): string | null {
  if (!isLostAnswer(thrown)) return null;
  if (refusal !== null) return refusal;
  const kind = requestKindOf(thrown);
  return kind === "write" || kind === "keyed" ? UNNAMED_WRITE : null;
}

/** Whether a failure is a write's lost answer on its screen, which `lost` reads again for. */
function lostOnScreen(thrown: unknown, live: Live, refusal: string | null): boolean {
  return live() && lostWriteName(thrown, refusal) !== null;
}

/**
 * Runs a live write's `lost` and `sets` after its answer was lost, before the loss is told. Their
 * own failure is not told: the loss is, with a word of caution when `sets` could not read its
 * target back.
 */
export async function readAgainAfterLoss<A extends unknown[]>(
  run: Pick<FailedRun<A>, "thrown" | "args" | "live" | "refusal" | "options">,
): Promise<ReadBack | undefined> {
  if (!lostOnScreen(run.thrown, run.live, run.refusal)) return undefined;
  try {
    await run.options.lost?.(...run.args);
  } catch {
    // What the screen gives back or reads again after a loss may fail too.
  }
  const sets = run.options.sets;
  if (!sets) return "none";
  try {
    await sets(...run.args);
    return "read";
  } catch {
    return "unread";
  }
}

/**
 * Tells a run's failure. A refusal goes to `failed` while the run is live (thrown on without one),
 * and is told naming its write once it is not. A lost answer of a write is the layer's alone: the
 * screen gives back or reads again what it must (`lost`, `sets`: awaited), then the user is told,
 * naming the write, what may have been recorded, in words true for how it was sent: safe to press
 * again for a write sent with its intent's key, or a state read back (`LostWrite`); to be checked
 * first for any other. A read's loss is a failed read: it goes to `failed`, with the transport's
 * words, which say nothing was recorded.
 */
export async function endFailedRun<A extends unknown[]>(run: FailedRun<A>): Promise<void> {
  const { thrown, args, live, refusal, options } = run;
  const name = lostWriteName(thrown, refusal);
  if (!live()) {
    if (refusal !== null) tellLateFailure(refusal, thrown);
    else if (name !== null) tellLateFailure(name, thrown);
    return;
  }
  if (name === null) {
    if (!options.failed) throw thrown;
    options.failed(thrown, ...args);
    return;
  }
  const readBack = run.readAgain ?? (await readAgainAfterLoss(run)) ?? "none";
  Alert.alert("Connexion perdue", lostWriteText(name, lostWriteOf(thrown, readBack)));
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
  options: GuestActionOptions<Parameters<F>, Awaited<ReturnType<F>>> = {},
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
  options: GuestActionOptions<A, R>,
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
    const key = optionsRef.current.key;
    if (key !== undefined && guestRuns.has(key)) return undefined;
    const bound = bindingRef.current;
    const live = bindRun(bound);
    const refusal = optionsRef.current.refusal?.(...args) ?? bound.refusal;
    runningRef.current = live;
    setRunning(() => live);
    if (key !== undefined) setGuestRun(key, true);
    let result: R;
    try {
      result = await actionRef.current(live, ...args);
    } catch (thrown) {
      await endFailedRun({ thrown, args, live, refusal, options: optionsRef.current });
      return undefined;
    } finally {
      if (key !== undefined) setGuestRun(key, false);
      if (runningRef.current === live) {
        runningRef.current = null;
        if (mounted.current) setRunning(null);
      }
    }
    if (!live()) return undefined;
    optionsRef.current.done?.(result, ...args);
    return result;
  }, []);

  const key = options.key;
  const readGuest = useCallback(() => key !== undefined && guestRuns.has(key), [key]);
  const guestBusy = useSyncExternalStore(subscribeGuestRuns, readGuest, readGuest);
  return { run, busy: running?.() === true || guestBusy };
}
