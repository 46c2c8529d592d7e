/** Rules of the desktop order watcher: which pending orders are new, and what their notice reads. */
import type { Order } from "@/models/sale";

export const ORDER_POLL_INTERVAL_MS = 10000;
export const NEW_ORDER_TITLE = "🥞 Nouvelle commande";

/** "CMD-0012 · Rija · Livraison · 25 000 Ar"; a missing customer name is left out. */
export function newOrderBody(order: Pick<Order, "reference" | "customerName" | "type" | "total">): string {
  const parts = [
    order.reference,
    (order.customerName ?? "").trim(),
    order.type === "DELIVERY" ? "Livraison" : "À emporter",
    `${new Intl.NumberFormat("fr-MG").format(order.total)} Ar`,
  ];
  return parts.filter((part) => part !== "").join(" · ");
}

export interface WatchStep {
  /** The ids of this answer: what the next answer is compared with. */
  known: Set<string>;
  /** The orders to announce, in the answer's order. */
  announce: Order[];
}

/**
 * One answer of the watcher: the first answer of a run announces nothing; later ones announce the
 * orders that are not eaten on site, were not in the previous answer and were never announced in
 * this run.
 */
export function watchStep(
  previous: ReadonlySet<string> | null,
  page: readonly Order[],
  announced: ReadonlySet<string>,
): WatchStep {
  const known = new Set(page.map((order) => order.id));
  if (previous === null) return { known, announce: [] };
  const announce = page.filter(
    (order) => order.type !== "ON_SITE" && !previous.has(order.id) && !announced.has(order.id),
  );
  return { known, announce };
}
