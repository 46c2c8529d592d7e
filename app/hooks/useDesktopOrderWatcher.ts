import { useEffect } from "react";
import { NEW_ORDER_TITLE, newOrderBody, ORDER_POLL_INTERVAL_MS, watchStep } from "@/models/orderWatch";
import { useSessionClient } from "@/queries/core";
import { pendingWatchQuery } from "@/queries/orders";
import { sendDesktopNotification } from "@/services/desktopNotifications";
import { isDesktopHost } from "@/utils/hostPrinterBridge";

/**
 * Inside the desktop host, watches the pending orders of a store (all stores with none) and
 * announces each new take-away or delivery order. Each run numbers its polls: an answer older than
 * the last one applied, or arriving after the run stopped, is dropped.
 */
export function useDesktopOrderWatcher(storeId: string | null | undefined): void {
  const { queryClient } = useSessionClient();
  useEffect(() => {
    if (!isDesktopHost()) return;
    let stopped = false;
    let sent = 0;
    let applied = 0;
    let known: Set<string> | null = null;
    const announced = new Set<string>();
    const poll = async () => {
      const mine = ++sent;
      try {
        const query = pendingWatchQuery(storeId ?? null, mine);
        const page = await queryClient.fetchQuery({ queryKey: query.key, queryFn: query.load, gcTime: 0 });
        if (stopped || mine < applied) return;
        applied = mine;
        const step = watchStep(known, page, announced);
        known = step.known;
        for (const order of step.announce) {
          announced.add(order.id);
          void sendDesktopNotification(NEW_ORDER_TITLE, newOrderBody(order));
        }
      } catch {
        // A failed poll keeps the last answer as the reference.
      }
    };
    void poll();
    const timer = setInterval(() => void poll(), ORDER_POLL_INTERVAL_MS);
    return () => {
      stopped = true;
      clearInterval(timer);
    };
  }, [storeId, queryClient]);
}
