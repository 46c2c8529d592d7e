import { useSyncExternalStore } from "react";

/** The number of pending orders the order list last reported, drawn as the orders tab's badge. */
let pendingCount = 0;
const listeners = new Set<() => void>();

export function setPendingOrdersCount(count: number): void {
  const next = Number.isFinite(count) && count > 0 ? Math.floor(count) : 0;
  if (next === pendingCount) return;
  pendingCount = next;
  for (const listener of [...listeners]) listener();
}

export function getPendingOrdersCount(): number {
  return pendingCount;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function usePendingOrdersCount(): number {
  return useSyncExternalStore(subscribe, getPendingOrdersCount, getPendingOrdersCount);
}
