import { useEffect, useRef } from "react";

/** Tells whether what an action was started for is still on screen. */
export type Live = () => boolean;

export interface Binding {
  /** Called when an action starts: its answer belongs to the target and the sheet of this moment. */
  bind: () => Live;
  /** Ends the current binding without a change of target (a list loaded afresh, a draft reopened). */
  renew: () => void;
}

/**
 * Binds actions to what they were sent for: a sheet and its target (an order, an ingredient, a
 * draft, a list's filters). A bound action's answer may refresh data, but it touches what is on
 * screen (closes, fills, opens, alerts) only while `live()` is true: the component is still shown,
 * its target is the same, and `renew` was not called since the action started.
 */
export function useBinding(target: unknown): Binding {
  const state = useRef({ target, epoch: 0, mounted: true });
  // The target is compared while rendering, so an answer that lands right after the change already
  // sees it, before any effect has run.
  if (!Object.is(state.current.target, target)) {
    state.current.target = target;
    state.current.epoch++;
  }
  useEffect(() => {
    const current = state.current;
    current.mounted = true;
    return () => {
      current.mounted = false;
      current.epoch++;
    };
  }, []);
  const binding = useRef<Binding | null>(null);
  if (!binding.current) {
    binding.current = {
      bind: () => {
        const epoch = state.current.epoch;
        return () => state.current.mounted && state.current.epoch === epoch;
      },
      renew: () => {
        state.current.epoch++;
      },
    };
  }
  return binding.current;
}
