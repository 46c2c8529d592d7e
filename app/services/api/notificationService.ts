/** Message types and broadcasts to customers (answers under the body's `result`). */
import { type IntentKey, keyHeader } from "@/models/intentKey";
import { api, apiPath, endpoint } from "@/services/api/api";

export interface NotificationTemplate {
  id: string;
  name: string;
  emoji: string;
  defaultText: string;
  sortOrder: number;
  isActive: boolean;
}

export interface SendNotificationResult {
  queued: number;
}

export function listNotificationTemplates(): Promise<NotificationTemplate[]> {
  return endpoint<NotificationTemplate[]>(api.get(apiPath`/notifications/templates`), "result");
}

export function createNotificationTemplate(
  body: {
    name: string;
    emoji: string;
    defaultText: string;
    sortOrder: number;
  },
  key: IntentKey,
): Promise<NotificationTemplate> {
  const sent = {
    name: body.name,
    emoji: body.emoji,
    defaultText: body.defaultText,
    sortOrder: body.sortOrder,
  };
  return endpoint<NotificationTemplate>(
    api.post(apiPath`/notifications/templates`, sent, keyHeader(key)),
    "result",
  );
}

export function updateNotificationTemplate(
  id: string,
  body: { name: string; emoji: string; defaultText: string },
): Promise<NotificationTemplate> {
  const sent = { name: body.name, emoji: body.emoji, defaultText: body.defaultText };
  return endpoint<NotificationTemplate>(api.patch(apiPath`/notifications/templates/${id}`, sent), "result");
}

export function deleteNotificationTemplate(id: string): Promise<void> {
  return endpoint<void>(api.delete(apiPath`/notifications/templates/${id}`), "none");
}

/** The broadcast to every customer: sent once per key (the day's sending cap counts it once). */
export function sendNotification(message: string, key: IntentKey): Promise<SendNotificationResult> {
  return endpoint<SendNotificationResult>(
    api.post(apiPath`/notifications/send`, { message }, keyHeader(key)),
    "result",
  );
}
