import { Linking } from "react-native";

/** Shown wherever an outside address finds no application to open it. */
export const OPEN_FAILED_TEXT = "Impossible d'ouvrir l'application demandée.";

interface HostOpener {
  openOutside?: (address: string) => Promise<unknown>;
}

/**
 * Opens an outside address ("sms:", "tel:", "mailto:", http(s)) with the machine's application
 * for it. Inside the desktop host, the host hands it to the desktop's default application and
 * answers once one has it, or that none could; in a plain browser, the browser opens it.
 * True when opened.
 */
export async function openOutsideAddress(address: string): Promise<boolean> {
  const host = (globalThis as { __BRUNORA_INTERNALS__?: HostOpener }).__BRUNORA_INTERNALS__;
  try {
    if (typeof host?.openOutside === "function") await host.openOutside(address);
    else await Linking.openURL(address);
    return true;
  } catch {
    return false;
  }
}
