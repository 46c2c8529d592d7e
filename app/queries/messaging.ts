/** Messages to customers: the message types, the number of customers a broadcast reaches, and the sends. */
import type { WriteKey } from "@/queries/core";
import { serverQuery } from "@/queries/core";
import { listNotificationTemplates } from "@/services/api/notificationService";
import { listCustomers } from "@/services/api/pymService";

export {
  createNotificationTemplate,
  deleteNotificationTemplate,
  type NotificationTemplate,
  type SendNotificationResult,
  sendNotification,
  updateNotificationTemplate,
} from "@/services/api/notificationService";

/** The organisation's message types, in the back-end's order. */
export const messageTypesQuery = () =>
  serverQuery(["messageTypes"], async () => {
    const all = await listNotificationTemplates();
    return Array.isArray(all) ? all : [];
  });

/** The customers, read as a broadcast is confirmed (to say how many it reaches). */
export const readCustomers = listCustomers;

/** The keys of the messaging writes, by target and kind. */
export const messagingWrites = {
  broadcast: (): WriteKey => ["broadcast", "all", "send"],
  count: (): WriteKey => ["broadcast", "all", "count"],
  createType: (): WriteKey => ["messageType", "new", "create"],
  saveType: (id: string): WriteKey => ["messageType", id, "save"],
  removeType: (id: string): WriteKey => ["messageType", id, "delete"],
};
