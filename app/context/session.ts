/**
 * The session as it lives in local storage: reading the stored user and organisation, storing a
 * sign-in or a registration, and clearing everything that logout removes.
 */
import {
  type LoginResult,
  type OrganizationSummary,
  type TokenPair,
  type User,
  withoutPinDigits,
} from "@/models/auth";
import { loadString, parseRecord, remove, StorageKeys, saveString } from "@/utils/storage";

/** The stored user, or null when absent or not a valid record. */
export function parseUser(text: string | null | undefined): User | null {
  return parseRecord<User>(text);
}

/** The stored organisation, or null when absent or not a valid record. */
export function parseOrganization(text: string | null | undefined): OrganizationSummary | null {
  return parseRecord<OrganizationSummary>(text);
}

/** Stores both tokens; an absent token deletes its key. */
export function storeTokens(pair: Partial<TokenPair> | null | undefined): void {
  if (pair?.accessToken) saveString(StorageKeys.authToken, pair.accessToken);
  else remove(StorageKeys.authToken);
  if (pair?.refreshToken) saveString(StorageKeys.refreshToken, pair.refreshToken);
  else remove(StorageKeys.refreshToken);
}

/** Stores the user without its PIN digits; null deletes the key. */
export function storeUser(user: User | null | undefined): void {
  if (user) saveString(StorageKeys.currentUser, JSON.stringify(withoutPinDigits(user)));
  else remove(StorageKeys.currentUser);
}

/** Stores the organisation; null deletes the key. */
export function storeOrganization(organization: OrganizationSummary | null | undefined): void {
  if (organization) saveString(StorageKeys.organization, JSON.stringify(organization));
  else remove(StorageKeys.organization);
}

/**
 * A sign-in: its user (or the one already stored when the answer has none), its organisation (or
 * none), then the tokens, so that the signed-in screens never see the previous user.
 */
export function storeSignIn(result: LoginResult): void {
  if (result.user) storeUser(result.user);
  storeOrganization(result.organization ?? null);
  storeTokens(result);
}

/** A registration: the user, then the tokens; the stored organisation stays as it is. */
export function storeRegistration(result: LoginResult): void {
  storeUser(result.user ?? null);
  storeTokens(result);
}

/** The answer of the start-up restore: new tokens, its user and its organisation (absent ones deleted). */
export function storeRestoredSession(result: LoginResult): void {
  storeUser(result.user ?? null);
  storeOrganization(result.organization ?? null);
  storeTokens(result);
}

/** Removes the session: tokens, user, organisation and navigation; empties the e-mail and active store. */
export function clearSession(): void {
  remove(StorageKeys.authToken);
  remove(StorageKeys.refreshToken);
  saveString(StorageKeys.authEmail, "");
  remove(StorageKeys.currentUser);
  remove(StorageKeys.organization);
  remove(StorageKeys.navigationState);
  saveString(StorageKeys.posActiveStore, "");
}

export function storedAccessToken(): string | null {
  return loadString(StorageKeys.authToken) || null;
}

export function storedRefreshToken(): string | null {
  return loadString(StorageKeys.refreshToken) || null;
}

const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** The check of the typed e-mail: "Email is required", "Email is invalid", or "". */
export function emailValidationError(email: string | null | undefined): string {
  if (!email) return "Email is required";
  if (!EMAIL_PATTERN.test(email)) return "Email is invalid";
  return "";
}
