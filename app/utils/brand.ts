/**
 * The brand name: one page-wide text, "Caisse" at start, set from the organisation of the session
 * and from the settings' restaurant name. The last non-blank name wins; logout keeps it.
 */
import { useSyncExternalStore } from "react";

export const DEFAULT_BRAND_NAME = "Caisse";

let current = DEFAULT_BRAND_NAME;
const listeners = new Set<() => void>();

export function brandName(): string {
  return current;
}

/** Keeps the trimmed name when it is not empty; an absent or blank name is ignored. */
export function setBrandName(name: string | null | undefined): void {
  if (typeof name !== "string") return;
  const trimmed = name.trim();
  if (trimmed === "" || trimmed === current) return;
  current = trimmed;
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** The brand name, redrawing the caller when it changes. */
export function useBrandName(): string {
  return useSyncExternalStore(subscribe, brandName, brandName);
}
