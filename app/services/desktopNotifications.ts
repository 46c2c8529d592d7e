/**
 * Desktop notifications through the host's notification facility. Outside the desktop host every
 * function here does nothing. The push-token steps of the mobile builds have no desktop meaning.
 */
import { isDesktopHost } from "@/utils/hostPrinterBridge";

const permission = { asked: false, granted: false };

// The host's call facility is loaded on first use.
type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;
let facility: Promise<Invoke> | null = null;
async function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  facility ??= import("@/utils/hostInvoke").then((module) => module.invoke);
  return (await facility)<T>(command, args);
}

async function permitted(): Promise<boolean> {
  if (permission.asked) return permission.granted;
  let granted = (await invoke<boolean>("plugin:notification|is_permission_granted")) === true;
  if (!granted) granted = (await invoke<string>("plugin:notification|request_permission")) === "granted";
  permission.granted = granted;
  permission.asked = true;
  return granted;
}

/** Shows one notification; answers nothing and never fails. A refusal is not asked again. */
export async function sendDesktopNotification(title: string, body: string): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    if (!(await permitted())) return;
    await invoke("plugin:notification|notify", { options: { title, body } });
  } catch {
    // A lost notification is never reported.
  }
}

/** At sign-in: asks for the permission once; false when it is not given. */
export async function setupNotifications(): Promise<boolean> {
  if (!isDesktopHost()) return false;
  try {
    if (await permitted()) return true;
  } catch {
    // Treated as refused.
  }
  console.log("[PUSH] Permission refusée");
  return false;
}

export function registerFcmToken(_storeId?: string): Promise<void> {
  return Promise.resolve();
}

export function unregisterFcmToken(): Promise<void> {
  return Promise.resolve();
}

/** Presses on background notifications never reach the desktop interface. */
export function setupNotificationPressHandler(): void {}

/** Forgets the permission answer (tests). */
export function resetNotificationPermission(): void {
  permission.asked = false;
  permission.granted = false;
}
