/**
 * Authentication endpoints. Each returns the whole body (no envelope) or throws the back-end's text.
 * The sign-in family, registration, refresh and logout never start the shared refresh.
 */
import type { LoginResult, User } from "@/models/auth";
import { api, type RequestOptions, unwrap } from "./api";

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

export const authService = {
  async login(email: string, password: string, organization?: string): Promise<LoginResult> {
    return unwrap(
      await api.post<LoginResult>(
        "/auth/login",
        { email, password, organization: optional(organization) },
        NO_REFRESH,
      ),
    );
  },

  async pinLogin(pinCode: string, organization?: string): Promise<LoginResult> {
    return unwrap(
      await api.post<LoginResult>(
        "/auth/pin-login",
        { pinCode, organization: optional(organization) },
        NO_REFRESH,
      ),
    );
  },

  async superLogin(email: string, password: string): Promise<LoginResult> {
    return unwrap(await api.post<LoginResult>("/super/auth/login", { email, password }, NO_REFRESH));
  },

  async register(body: RegisterBody): Promise<LoginResult> {
    const { fullName, email, password, pinCode } = body;
    return unwrap(
      await api.post<LoginResult>(
        "/auth/register",
        { fullName, email, password, pinCode: optional(pinCode) },
        NO_REFRESH,
      ),
    );
  },

  async refreshSession(refreshToken: string): Promise<LoginResult> {
    return unwrap(await api.post<LoginResult>("/auth/refresh", { refreshToken }, NO_REFRESH));
  },

  async logoutSession(refreshToken: string): Promise<void> {
    unwrap(await api.post("/auth/logout", { refreshToken }, NO_REFRESH));
  },

  async getProfile(): Promise<ProfileResponse> {
    return unwrap(await api.get<ProfileResponse>("/auth/profile"));
  },

  async updateCredentials(change: CredentialsChange): Promise<void> {
    const { currentPassword, newPassword, newPinCode } = change;
    unwrap(await api.patch("/auth/credentials", { currentPassword, newPassword, newPinCode }));
  },
};
