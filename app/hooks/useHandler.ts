import { useCallback, useRef } from "react";

/**
 * A handler made once that runs the handler of the latest drawing: a child handed it keeps its
 * props from one key to the next (so it is not drawn again), and a press still acts on what was
 * typed last.
 */
export function useHandler<A extends unknown[], R>(handler: (...args: A) => R): (...args: A) => R {
  const latest = useRef(handler);
  latest.current = handler;
  return useCallback((...args: A) => latest.current(...args), []);
}
