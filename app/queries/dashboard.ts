/** The dashboard: the orders of a store (or of every store) over a period, of which its figures are made. */
import { serverQuery } from "@/queries/core";
import { listOrders } from "@/services/api/orderService";

/** The orders of `storeId` (null: every store) from `from` to `to` (ISO instants). */
export const dashboardOrdersQuery = (storeId: string | null, from: string, to: string) =>
  serverQuery(["dashboard", storeId, from, to], () => listOrders({ storeId, from, to }));
