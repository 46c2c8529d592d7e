/**
 * Page hooks of the end-to-end build only (built with VITE_E2E_HOOKS=1, never in the shipped
 * interface): the host-window tests reach a few of the interface's own functions through them.
 */
import { routeNotificationPress } from "@/navigators/navigationActions";
import { speak } from "@/utils/announcements";

(globalThis as { __BRUNORA_E2E__?: unknown }).__BRUNORA_E2E__ = {
  /** The announcement path of the tables screen, as it is: switch, host check, media pause and resume. */
  speak: (text: string) => speak(text),
  /** A press on a notification, as the host hands it over: an order opened by id from another screen. */
  openNotification: (data: { orderId?: string; screen?: string }) => routeNotificationPress(data),
};
