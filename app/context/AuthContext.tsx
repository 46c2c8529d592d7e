/**
 * The session: who is signed in, for which organisation, with which tokens. Everything is read from
 * the session keys of local storage through key bindings, so every reader sees a change at once.
 */
import {
  createContext,
  type PropsWithChildren,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
} from "react";
import { translate } from "@/i18n";
import {
  type FeatureKey,
  hasFeature as featureOn,
  type LoginResult,
  type OrganizationSummary,
  type TokenPair,
  type User,
} from "@/models/auth";
import { forgetSession, refusesSession, setAuthHandlers } from "@/services/api/api";
import { ApiError, isLostAnswer, readBackLoss } from "@/services/api/apiErrors";
import { authService, getBootstrapStatus, type RegisterBody } from "@/services/api/authService";
import { Alert } from "@/utils/Alert";
import { setBrandName } from "@/utils/brand";
import type { DraftText } from "@/utils/formDraft";
import { loadString, StorageKeys, saveString, storage, useStorageString } from "@/utils/storage";
import {
  clearSession,
  emailValidationError,
  parseOrganization,
  parseUser,
  storedAccessToken,
  storedRefreshToken,
  storeOrganization,
  storeRestoredSession,
  storeTokens,
  storeUser,
} from "./session";

export interface LogoutOptions {
  reason?: "sessionExpired";
}

export interface AuthContextValue {
  isAuthResolved: boolean;
  isAuthenticated: boolean;
  authToken?: string;
  refreshToken?: string;
  currentUser: User | null;
  organization: OrganizationSummary | null;
  hasFeature: (key: FeatureKey) => boolean;
  setAuthTokens: (pair: Partial<TokenPair> | null) => void;
  setCurrentUser: (user: User | null) => void;
  setOrganization: (organization: OrganizationSummary | null) => void;
  logout: (options?: LogoutOptions) => Promise<void>;
}

const AuthContext = createContext<AuthContextValue | null>(null);

/**
 * Ends the session at once: the client forgets it (so nothing still on its way for it can renew or
 * store it), the stored session is cleared, and the back-end is told in the background with the
 * refresh token of the session that ended, whatever it answers. A second call finds no session
 * left: it tells the back-end nothing and shows no alert.
 */
export async function logout(options: LogoutOptions = {}): Promise<void> {
  const refreshToken = storedRefreshToken();
  const hadSession = refreshToken !== null || storedAccessToken() !== null;
  forgetSession();
  clearSession();
  if (refreshToken) {
    authService.logoutSession(refreshToken).catch(() => {
      // the local session has ended whatever the back-end answers
    });
  }
  if (options.reason === "sessionExpired" && hadSession) {
    Alert.alert(translate("common:sessionExpiredTitle"), translate("common:sessionExpiredMessage"), [
      { text: "OK" },
    ]);
  }
}

/**
 * The requests of the guest screens, which run before any session (and its store) exists: the
 * sign-in by e-mail or PIN, the first administrator's registration, and whether it is still open.
 */
/** What a registration says when the account of an earlier press whose answer was lost could not be checked. */
export const REGISTER_UNKNOWN_TEXT =
  "Impossible de vérifier si le compte administrateur a été créé : le serveur ne répond pas. Réessayez dans un instant.";

/** The last registration's answer was lost: the account may exist (kept across the screen's openings). */
let registrationLost = false;

/** The account a lost registration may have made: its session, or null when there is none. */
async function registeredBefore(email: string, password: string): Promise<LoginResult | null> {
  try {
    return await authService.login(email, password);
  } catch (failure) {
    if (failure instanceof ApiError && failure.status === 401) return null;
    if (isLostAnswer(failure)) throw new Error(REGISTER_UNKNOWN_TEXT);
    throw failure;
  }
}

export const guestRequests = {
  login: (email: string, password: string, organization?: string): Promise<LoginResult> =>
    authService.login(email, password, organization),
  pinLogin: (pinCode: string, organization?: string): Promise<LoginResult> =>
    authService.pinLogin(pinCode, organization),
  /**
   * Registers the first admin. After a registration whose answer was lost (on this screen or an
   * earlier opening of it), the account it may have made is read back first, by signing in with
   * what was typed: made, its session comes back with `readBack`, and nothing is sent again; no
   * such account, the registration is sent. Rejects with `REGISTER_UNKNOWN_TEXT` when the read-back
   * gets no answer either.
   */
  register: async (body: RegisterBody): Promise<{ result: LoginResult; readBack: boolean }> => {
    if (registrationLost) {
      const made = await registeredBefore(body.email, body.password);
      registrationLost = false;
      if (made) return { result: made, readBack: true };
    }
    try {
      return { result: await authService.register(body), readBack: false };
    } catch (failure) {
      registrationLost = isLostAnswer(failure);
      // Read back at the next press, by signing in with what was typed: pressing again is safe.
      throw registrationLost ? readBackLoss() : failure;
    }
  },
  bootstrapOpen: (): Promise<boolean> =>
    getBootstrapStatus().then((status) => status?.bootstrapEnabled === true),
};

/**
 * Restores a stored session once per page: the stored refresh token is exchanged for a new pair.
 * Only the back-end's refusal of it (or an answer that is not a session) ends the stored session;
 * when the back-end cannot be reached, times out or fails, the stored session is kept as it is,
 * and the first request that meets a 401 renews it then. An exchange whose answer was lost may
 * have been made: asked again at once, the back-end gives the pair it made for that token.
 */
async function restoreSession(): Promise<void> {
  const refreshToken = storedRefreshToken();
  if (!refreshToken) return;
  let answer = await authService.restoreSession(refreshToken);
  if (!answer.ok && !refusesSession(answer.status)) answer = await authService.restoreSession(refreshToken);
  if (answer.ok && isSession(answer.data)) storeRestoredSession(answer.data);
  else if (answer.ok || refusesSession(answer.status)) clearSession();
}

function isSession(body: unknown): body is LoginResult {
  const value = body as Partial<LoginResult> | null;
  return !!value && typeof value.accessToken === "string" && typeof value.refreshToken === "string";
}

export function AuthProvider({ children }: PropsWithChildren) {
  const [authToken] = useStorageString(StorageKeys.authToken);
  const [refreshToken] = useStorageString(StorageKeys.refreshToken);
  const [userText] = useStorageString(StorageKeys.currentUser);
  const [organizationText] = useStorageString(StorageKeys.organization);
  // Guarded: the restore runs once, whatever happens to the tokens afterwards.
  const restore = useRef<Promise<void> | null>(null);
  // With no session stored there is nothing to restore: the sign-in is drawn at the first render.
  const [nothingToRestore] = useState(() => !refreshToken);
  const [isAuthResolved, setAuthResolved] = useState(nothingToRestore);
  useEffect(() => {
    let shown = true;
    restore.current ??= restoreSession();
    // Settled either way: a restore that failed keeps the stored session, and the till still starts.
    const settle = () => {
      if (shown) setAuthResolved(true);
    };
    restore.current.then(settle, settle);
    return () => {
      shown = false;
    };
  }, []);

  const currentUser = useMemo(() => parseUser(userText), [userText]);
  const organization = useMemo(() => parseOrganization(organizationText), [organizationText]);

  useEffect(() => {
    if (organization) setBrandName(organization.name);
  }, [organization]);

  const hasFeature = useCallback((key: FeatureKey) => featureOn(organization, key), [organization]);

  const value = useMemo<AuthContextValue>(
    () => ({
      isAuthResolved,
      isAuthenticated: isAuthResolved && !!authToken,
      authToken,
      refreshToken,
      currentUser,
      organization,
      hasFeature,
      setAuthTokens: storeTokens,
      setCurrentUser: storeUser,
      setOrganization: storeOrganization,
      logout,
    }),
    [isAuthResolved, authToken, refreshToken, currentUser, organization, hasFeature],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error("useAuth must be used within an AuthProvider");
  return value;
}

/**
 * The e-mail typed at sign-in and at registration, kept in local storage at each key: the text its
 * field types in (`TextField`'s `text`). Read apart from the session (`useAuth`): a key typed in
 * the e-mail field draws nothing, neither the field nor any reader of the session.
 */
export const sessionEmailText: DraftText = {
  get: () => loadString(StorageKeys.authEmail) ?? "",
  set: (email) => {
    saveString(StorageKeys.authEmail, email);
  },
  subscribe: (listener) => storage.subscribe(StorageKeys.authEmail, listener),
};

/** The typed e-mail's check: its field is drawn again only when the check's text changes. */
export function useSessionEmailError(): string {
  const check = () => emailValidationError(loadString(StorageKeys.authEmail));
  return useSyncExternalStore(sessionEmailText.subscribe, check, check);
}

/** The e-mail as typed at this moment, and its check: what a press of the form's button sends. */
export function typedSessionEmail(): { email: string; validationError: string } {
  const email = loadString(StorageKeys.authEmail) ?? "";
  return { email, validationError: emailValidationError(email) };
}

/**
 * Hands the stored tokens to the REST client and carries its refreshes back into storage. Drawn
 * before the shared data provider, so the client holds the tokens before the first requests.
 */
export function TokenSync() {
  const { authToken, refreshToken } = useAuth();
  useLayoutEffect(() => {
    setAuthHandlers({
      accessToken: authToken ?? null,
      refreshToken: refreshToken ?? null,
      onTokensRefreshed: ({ accessToken, refreshToken: nextRefresh, ...rest }) => {
        storeTokens({ accessToken, refreshToken: nextRefresh });
        // Present in the answer (even null): replace; absent: keep the stored organisation.
        if ("organization" in rest) storeOrganization(rest.organization ?? null);
      },
      onUnauthorized: () => {
        void logout({ reason: "sessionExpired" });
      },
    });
  }, [authToken, refreshToken]);
  return null;
}
