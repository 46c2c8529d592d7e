import { useRef } from "react";
import { Intent } from "@/models/intentKey";

/**
 * The intent of a sheet or a button: one key for all the attempts of one write, kept across its
 * retries. A change of `target` (another order, another card) starts a new intent.
 */
export function useIntent(kind: string, target: unknown = null): Intent {
  const state = useRef<{ target: unknown; intent: Intent } | null>(null);
  if (!state.current || !Object.is(state.current.target, target)) {
    state.current = { target, intent: new Intent(kind) };
  }
  return state.current.intent;
}
