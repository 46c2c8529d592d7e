/**
 * Authentication endpoints. Each returns the whole body (no envelope) or throws the back-end's text.
 * The sign-in family, registration, refresh and logout never start the shared refresh.
 */
import type { LoginResult, User } from "@/models/auth";
import type { BootstrapStatus } from "@/models/health";
import { type ApiResponse, api, apiPath, endpoint, type RequestOptions } from "./api";
import { preparing } from "./apiErrors";

const NO_REFRESH: RequestOptions = { skipAuthRefresh: true };

/** Leaves an empty text out of the body. */
function optional(value: string | undefined | null): string | undefined {
  return value ? value : undefined;
}

export interface ProfileResponse {
  result: { user: User };
}

export interface CredentialsChange {
  currentPassword?: string;
  newPassword?: string;
  newPinCode?: string;
}

export interface RegisterBody {
  fullName: string;
  email: string;
  password: string;
  pinCode?: string;
}

/** Whether the first admin may still register (asked by the sign-in screen). */
export function getBootstrapStatus(): Promise<BootstrapStatus> {
  return endpoint(api.get(apiPath`/public/bootstrap-status`), "result");
}

export const authService = {
  login(email: string, password: string, organization?: string): Promise<LoginResult> {
    const body = { email, password, organization: optional(organization) };
    return preparing(endpoint(api.post(apiPath`/auth/login`, body, NO_REFRESH), "body"));
  },

  pinLogin(pinCode: string, organization?: string): Promise<LoginResult> {
    const body = { pinCode, organization: optional(organization) };
    return preparing(endpoint(api.post(apiPath`/auth/pin-login`, body, NO_REFRESH), "body"));
  },

  superLogin(email: string, password: string): Promise<LoginResult> {
    return preparing(endpoint(api.post(apiPath`/super/auth/login`, { email, password }, NO_REFRESH), "body"));
  },

  register(body: RegisterBody): Promise<LoginResult> {
    const { fullName, email, password, pinCode } = body;
    const sent = { fullName, email, password, pinCode: optional(pinCode) };
    return endpoint(api.post(apiPath`/auth/register`, sent, NO_REFRESH), "body");
  },

  /**
   * The start-up restore: the answer itself, so that the caller tells a refusal of the session from
   * a back-end that could not be reached.
   */
  restoreSession(refreshToken: string): Promise<ApiResponse<LoginResult>> {
    return api.post<LoginResult>(apiPath`/auth/refresh`, { refreshToken }, NO_REFRESH);
  },

  logoutSession(refreshToken: string): Promise<void> {
    return endpoint(api.post(apiPath`/auth/logout`, { refreshToken }, NO_REFRESH), "none");
  },

  getProfile(): Promise<ProfileResponse> {
    return endpoint(api.get(apiPath`/auth/profile`), "body");
  },

  updateCredentials(change: CredentialsChange): Promise<void> {
    const { currentPassword, newPassword, newPinCode } = change;
    return endpoint(
      api.patch(apiPath`/auth/credentials`, { currentPassword, newPassword, newPinCode }),
      "none",
    );
  },
};
