import { createPageValue } from "@/utils/pageValue";

/** The number of pending orders the order list last reported, drawn as the orders tab's badge. */
const pendingCount = createPageValue(0);

export function setPendingOrdersCount(count: number): void {
  pendingCount.set(Number.isFinite(count) && count > 0 ? Math.floor(count) : 0);
}

export const getPendingOrdersCount = pendingCount.get;

export const usePendingOrdersCount = pendingCount.use;
