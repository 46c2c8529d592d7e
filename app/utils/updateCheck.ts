/**
 * Whether the desktop program is outdated: the running version from the host against the version
 * the download portal's manifest announces. Every failure means "not outdated".
 */
import { isDesktopHost } from "@/utils/hostPrinterBridge";

export interface AppVersion {
  kind: "exe";
  version: string;
}

export interface UpdateOffer {
  version: string;
  downloadUrl: string;
}

const part = (text: string | undefined) => {
  const digits = /^\d+/.exec(text ?? "");
  return digits ? Number.parseInt(digits[0], 10) : 0;
};

/** True only when the candidate is greater, part by part; a part without leading digits counts as 0. */
export function isNewerVersion(running: string, candidate: string): boolean {
  const a = running.split(".");
  const b = candidate.split(".");
  for (let i = 0; i < Math.max(a.length, b.length); i++) {
    const x = part(a[i]);
    const y = part(b[i]);
    if (y > x) return true;
    if (y < x) return false;
  }
  return false;
}

/** The installer's address; with no file name, the portal's downloads folder. */
export function downloadAddress(portal: string, fileName: unknown): string {
  const base = `${portal.replace(/\/+$/, "")}/downloads/`;
  return typeof fileName === "string" && fileName !== "" ? base + encodeURIComponent(fileName) : base;
}

/** The running program's version, or null outside the host or when the host cannot say. */
export async function readAppVersion(): Promise<AppVersion | null> {
  if (!isDesktopHost()) return null;
  try {
    const { invoke } = await import("./hostInvoke");
    const version = await invoke<unknown>("plugin:app|version");
    return typeof version === "string" && version !== "" ? { kind: "exe", version } : null;
  } catch {
    return null;
  }
}

/** The offer to show, or null: not in the host, no newer version, or anything failed on the way. */
export async function checkForUpdate(
  portal: string,
  readVersion: () => Promise<AppVersion | null> = readAppVersion,
  fetcher: typeof fetch = (...args) => fetch(...args),
): Promise<UpdateOffer | null> {
  const running = await readVersion().catch(() => null);
  if (!running) return null;
  try {
    const answer = await fetcher(`${portal.replace(/\/+$/, "")}/downloads/manifest.json`, {
      cache: "no-store",
    });
    if (!answer.ok) return null;
    const manifest = (await answer.json()) as Record<string, unknown> | null;
    const entry = manifest && typeof manifest === "object" ? manifest[running.kind] : null;
    if (!entry || typeof entry !== "object") return null;
    const { version, filename } = entry as { version?: unknown; filename?: unknown };
    if (typeof version !== "string" || version === "") return null;
    if (!isNewerVersion(running.version, version)) return null;
    return { version, downloadUrl: downloadAddress(portal, filename) };
  } catch {
    return null;
  }
}
