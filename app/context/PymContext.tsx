/**
 * Shared data of the organisation, for the screens that read it beside their own: the settings
 * record (from the session's store, key `["config"]`), the outcome of the last reload, and the
 * reload itself. The menu, the option groups, the accounts and the loyalty figures are the
 * session's queries too (`app/queries/catalogue.ts`, `app/queries/settings.ts`): each key loads,
 * fails and is asked again on its own, so one failing request never empties another's data.
 */
import { useCallback, useContext, useEffect } from "react";
import type { Config } from "@/models/config";
import { menuQuery, modifierGroupsQuery } from "@/queries/catalogue";
import { type ServerQuery, useServerLoad, useSessionClient } from "@/queries/core";
import {
  configQuery,
  customersQuery,
  loyaltyHistoryQuery,
  loyaltyStatsQuery,
  usersQuery,
} from "@/queries/settings";
import { errorText } from "@/services/api/apiErrors";
import { setBrandName } from "@/utils/brand";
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
  const { isAuthenticated, currentUser, hasFeature } = useAuth();
  const role = isAuthenticated ? currentUser?.role : undefined;
  const member = isAuthenticated && role !== "SUPER_ADMIN";
  const config = useServerLoad(configQuery, { initial: null, enabled: member, keepData: true });
  // The restaurant's name is the brand while this session's settings are shown: an answer of an
  // earlier session, landing late, names nothing.
  const restaurantName = config.data?.restaurantName;
  useEffect(() => {
    if (restaurantName) setBrandName(restaurantName);
  }, [restaurantName]);
  const client = useSessionClient();
  const { setStatusMessage } = status;
  const loyalty = hasFeature("loyalty");
  const refreshPrivateData = useCallback(async () => {
    if (!member) return;
    // Every key of the organisation's shared data this user reads is asked again; each keeps its
    // own answer or failure, and the first failure is the status.
    const queries: ServerQuery<unknown>[] = [configQuery, menuQuery, modifierGroupsQuery];
    if (loyalty) queries.push(customersQuery);
    if (role === "ADMIN")
      queries.push(usersQuery, ...(loyalty ? [loyaltyHistoryQuery, loyaltyStatsQuery] : []));
    const outcomes = await Promise.allSettled(
      queries.map((query) =>
        client.queryClient.fetchQuery({
          queryKey: query.key,
          queryFn: async () => (await query.load()) ?? null,
        }),
      ),
    );
    const failed = outcomes.find(
      (outcome): outcome is PromiseRejectedResult => outcome.status === "rejected",
    );
    setStatusMessage(
      failed
        ? errorText(failed.reason, "Unable to load private data")
        : `Private dashboard loaded for ${role ?? "user"}.`,
    );
  }, [client, member, role, loyalty, setStatusMessage]);
  return { statusMessage: status.statusMessage, config: config.data, refreshPrivateData };
}
