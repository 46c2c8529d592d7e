/** Accounts, the organisation of the session and the sign-in answers. */

export type UserRole = "ADMIN" | "STAFF" | "SUPER_ADMIN";

/** A staff account as the back-end sends it. */
export interface User {
  id: string;
  fullName: string;
  email: string;
  role: UserRole;
  isActive: boolean;
  /** Present when the account has a PIN; never the digits on this side (see `PIN_SET_MARKER`). */
  pinCode?: string;
}

export type FeatureKey =
  "pos" | "orders" | "stock" | "loyalty" | "dashboard" | "shifts" | "billiard" | "whatsapp";

export const FEATURE_KEYS: readonly FeatureKey[] = [
  "pos",
  "orders",
  "stock",
  "loyalty",
  "dashboard",
  "shifts",
  "billiard",
  "whatsapp",
];

/** The organisation of the session; fields beyond these are kept as received. */
export interface OrganizationSummary {
  name: string;
  features?: Partial<Record<FeatureKey, boolean>>;
  [extra: string]: unknown;
}

export interface TokenPair {
  accessToken: string;
  refreshToken: string;
}

/** Answer of sign-in, PIN sign-in, platform sign-in, registration and refresh (top level of the body). */
export interface LoginResult extends TokenPair {
  user?: User;
  organization?: OrganizationSummary | null;
}

/** What the stored and shown copy of a user carries in `pinCode` when a PIN is set. */
export const PIN_SET_MARKER = "••••";

/** The user without its PIN digits: a PIN, when set, becomes the fixed marker. */
export function withoutPinDigits(user: User): User {
  const { pinCode, ...rest } = user;
  return typeof pinCode === "string" && pinCode !== "" ? { ...rest, pinCode: PIN_SET_MARKER } : rest;
}

export function hasPin(user: User | null | undefined): boolean {
  return typeof user?.pinCode === "string" && user.pinCode !== "";
}

/**
 * Whether a feature switch is on: always with no organisation or no `features` map; else only when
 * the map holds exactly true for the key.
 */
export function hasFeature(organization: OrganizationSummary | null | undefined, key: FeatureKey): boolean {
  const features = organization?.features;
  if (!features || typeof features !== "object") return true;
  return features[key] === true;
}
