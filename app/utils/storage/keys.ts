/**
 * Every local storage key of the interface. Code reads and writes keys only through these names.
 * Logout (`clearSession`) deletes the token, user, organisation and navigation keys and empties
 * the e-mail and active store; every other key survives it.
 */
export const StorageKeys = {
  /** Access token, plain text. Deleted at logout. */
  authToken: "AuthProvider.authToken",
  /** Refresh token, plain text; present at start = the session is restored. Deleted at logout. */
  refreshToken: "AuthProvider.refreshToken",
  /** E-mail typed in the sign-in and registration forms. Set to "" at logout. */
  authEmail: "AuthProvider.authEmail",
  /** `User` as JSON (without the PIN digits). Deleted at logout. */
  currentUser: "AuthProvider.currentUser",
  /** `OrganizationSummary` as JSON. Deleted at logout. */
  organization: "AuthProvider.organization",
  /** Organisation code as typed on the sign-in screen. Kept. */
  organizationCode: "AuthProvider.organizationCode",
  /** `Device` as JSON, or "". Kept. */
  posDevice: "pos:device",
  /** The till's device key, created once. Never removed. */
  posDeviceKey: "pos:deviceKey",
  /** `Shift` as JSON, or "". Kept. */
  posActiveShift: "pos:activeShift",
  /** `Store` as JSON, or "". Set to "" at logout and when the store is let go. */
  posActiveStore: "pos:activeStore",
  /** `PrinterConfig` as JSON. Kept. */
  printerConfig: "printer_config",
  /** Printer list and default printer id, as JSON. Kept. */
  printerStore: "printer_store_v2",
  /** JSON boolean; absent = true. Kept. */
  voiceAnnouncementsEnabled: "voice_announcements_enabled",
  /** "en" or "fr"; absent = first supported device language, else "en". Kept. */
  languageTag: "ignite.languageTag",
  /** Theme override text; absent = light theme. Kept. */
  themeScheme: "ignite.themeScheme",
  /** Navigation state as JSON. Removed at logout. */
  navigationState: "NAVIGATION_STATE",
} as const;

export type StorageKey = (typeof StorageKeys)[keyof typeof StorageKeys];

/** Prefix of the per-order loyalty marker; see `loyaltyDoneKey`. */
export const LOYALTY_DONE_PREFIX = "loyalty_done_";

/** Key of the marker ("done") of an order whose loyalty step is done on this till. Kept. */
export function loyaltyDoneKey(orderId: string | number): string {
  return `${LOYALTY_DONE_PREFIX}${orderId}`;
}

export const NAVIGATION_PERSISTENCE_KEY = StorageKeys.navigationState;
