/** The signed-in account: its profile and its credentials. */
import type { User } from "@/models/auth";
import type { WriteKey } from "@/queries/core";
import { serverQuery } from "@/queries/core";
import { authService } from "@/services/api/authService";

/** The signed-in user as the back-end has them now. */
export const profileQuery = () =>
  serverQuery(
    ["profile"],
    async (): Promise<User | null> => (await authService.getProfile())?.result?.user ?? null,
  );

export const updateCredentials = (body: Parameters<typeof authService.updateCredentials>[0]) =>
  authService.updateCredentials(body);

export const profileWrites = {
  credentials: (userId: string): WriteKey => ["profile", userId, "credentials"],
  privateRefresh: (): WriteKey => ["profile", "private-data", "refresh"],
};
