import { useRef } from "react";

/**
 * The record of the previous render while none of its values changed (compared one by one), else
 * the new one. Providers hand it to their context so that readers redraw only on a real change.
 */
export function useStableRecord<T extends object>(record: T): T {
  const held = useRef(record);
  const previous = held.current as Record<string, unknown>;
  const next = record as Record<string, unknown>;
  const keys = Object.keys(next);
  const unchanged =
    keys.length === Object.keys(previous).length && keys.every((key) => Object.is(previous[key], next[key]));
  if (!unchanged) held.current = record;
  return held.current;
}
