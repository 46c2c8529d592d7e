import { useCallback, useLayoutEffect, useRef, useState } from "react";

/** Tells whether what an action was started for is still on screen. */
export type Live = () => boolean;

/** Where a binding keeps its start of a run: `useAction` alone reads it, through `bindRun`. */
const START = Symbol("start");

export interface Binding {
  /**
   * Called by `useAction` as a run starts: its answer belongs to the target and the sheet of this
   * moment. No action reads it by hand, so none can keep its own failure quiet once it is late.
   */
  readonly [START]: () => Live;
  /** Ends the current binding without a change of target (a list loaded afresh, a draft reopened). */
  renew: () => void;
  /**
   * The headline of a refusal that lands once the binding has ended, naming the write and its
   * target ("Réassort de Lait refusé"), as it reads when the write starts; null for what needs no
   * word once its sheet has gone (a read, a search).
   */
  readonly refusal: string | null;
  /** The same binding (same target, same end) whose writes name another refusal. */
  refusing: (refusal: string | null) => Binding;
}

interface BindingState {
  target: unknown;
  epoch: number;
  mounted: boolean;
  refusal: string | null | (() => string | null);
}

function makeBinding(state: { current: BindingState }, refusal: () => string | null): Binding {
  return {
    [START]: () => {
      const epoch = state.current.epoch;
      return () => state.current.mounted && state.current.epoch === epoch;
    },
    renew: () => {
      state.current.epoch++;
    },
    get refusal() {
      return refusal();
    },
    refusing: (other) => makeBinding(state, () => other),
  };
}

/** Starts a run bound to `binding`: the mechanism of `useAction`, for no screen to call. */
export function bindRun(binding: Binding): Live {
  return binding[START]();
}

/**
 * Binds actions to what they were sent for: a sheet and its target (an order, an ingredient, a
 * draft, a list's filters). A bound action's answer may refresh data, but it touches what is on
 * screen (closes, fills, opens, alerts) only while its run is live: the component is still shown,
 * its target is the same, and `renew` was not called since the action started. What the answer does
 * on screen goes to `useAction`'s `done` and `failed`, which run only while it is.
 *
 * `refusal` names what a write does to the target ("Réassort de Lait refusé"): a write refused after
 * its binding ended recorded nothing, and the user who left its sheet is still told so (`useAction`).
 * It may be read when the refusal lands (a function), for a text that names what was typed.
 */
export function useBinding(target: unknown, refusal: string | null | (() => string | null)): Binding {
  const state = useRef<BindingState>({ target, epoch: 0, mounted: true, refusal });
  state.current.refusal = refusal;
  // The target is compared while rendering, so an answer that lands right after the change already
  // sees it, before any effect has run.
  if (!Object.is(state.current.target, target)) {
    state.current.target = target;
    state.current.epoch++;
  }
  // Gone as the screen drops it: a layout effect's cleanup runs in the same commit, where a passive
  // one may wait, and an answer landing in between would still find its sheet "shown".
  useLayoutEffect(() => {
    const current = state.current;
    current.mounted = true;
    return () => {
      current.mounted = false;
      current.epoch++;
    };
  }, []);
  const binding = useRef<Binding | null>(null);
  if (!binding.current)
    binding.current = makeBinding(state, () => {
      const named = state.current.refusal;
      return typeof named === "function" ? named() : named;
    });
  return binding.current;
}

/**
 * A target for a box shown and hidden in place (a modal, an editing form): a new value each time it
 * is shown, null while hidden. Bound to it, the answer of an earlier showing reaches nothing.
 */
export function useShowing(shown: boolean): number | null {
  const state = useRef({ shown: false, count: 0 });
  if (shown && !state.current.shown) state.current.count++;
  state.current.shown = shown;
  return shown ? state.current.count : null;
}

export interface Opened<T> {
  /** What the box shows (a draft, an editor's fields), null while it is closed. */
  value: T | null;
  /** Changes what is shown (typing) within the same opening. */
  setValue: (next: T | null | ((previous: T | null) => T | null)) => void;
  /** Opens the box on `next` (or closes it with null): a new opening, even over an open one. */
  open: (next: T | null) => void;
  /** The target of the opening shown, for `useBinding`; null while closed. */
  target: number | null;
}

/** A box opened in place on a value, where each opening is its own target. */
export function useOpened<T>(initial: T | null = null): Opened<T> {
  const [value, setValue] = useState<T | null>(initial);
  const [openings, setOpenings] = useState(0);
  const open = useCallback((next: T | null) => {
    setValue(next);
    setOpenings((n) => n + 1);
  }, []);
  return { value, setValue, open, target: value === null ? null : openings };
}
