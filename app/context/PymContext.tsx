/**
 * Shared data of the organisation, for the screens that read it beside their own: the settings
 * record (from the session's store, key `["config"]`), the outcome of the last reload, and the
 * reload itself. The menu, the option groups, the accounts and the loyalty figures are the
 * session's queries too (`app/queries/catalogue.ts`, `app/queries/settings.ts`): each key loads,
 * fails and is asked again on its own, so one failing request never empties another's data.
 */
import { useCallback, useContext } from "react";
import type { Config } from "@/models/config";
import { useServerLoad, useSessionClient } from "@/queries/core";
import { configQuery, privateDataKeys } from "@/queries/settings";
import { useAuth } from "./AuthContext";
import { INITIAL_STATUS, PymProvider, PymStatusContext } from "./PymStatus";

export { INITIAL_STATUS, PymProvider };

export interface PymContextValue {
  statusMessage: string;
  /** The organisation's settings, null until they are loaded (and for a platform operator). */
  config: Config | null;
  /** Loads again every key of the organisation's shared data; resolves once they have answered. */
  refreshPrivateData: () => Promise<void>;
}

export function usePym(): PymContextValue {
  const status = useContext(PymStatusContext);
  if (!status) throw new Error("usePym must be used within a PymProvider");
  const { isAuthenticated, currentUser } = useAuth();
  const role = isAuthenticated ? currentUser?.role : undefined;
  const member = isAuthenticated && role !== "SUPER_ADMIN";
  const config = useServerLoad(configQuery, { initial: null, enabled: member, keepData: true });
  const client = useSessionClient();
  const { setStatusMessage } = status;
  const refreshPrivateData = useCallback(async () => {
    if (!member) return;
    const keys = privateDataKeys;
    await Promise.all(keys.map((key) => client.invalidate(key)));
    const failed = keys
      .map((key) => client.queryClient.getQueryState(key)?.error)
      .find((error): error is Error => error instanceof Error);
    setStatusMessage(
      failed
        ? failed.message || "Unable to load private data"
        : `Private dashboard loaded for ${role ?? "user"}.`,
    );
  }, [client, member, role, setStatusMessage]);
  return { statusMessage: status.statusMessage, config: config.data, refreshPrivateData };
}
