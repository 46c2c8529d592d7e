/** The values of a write still running, read when a sheet opens on its target. */
import { useCallback } from "react";
import { useSessionClient, type WriteKey } from "@/queries/core";

/**
 * Reads, for any write key, the arguments of its run still pending in the session's store: a box
 * opened on a target whose save runs shows the values being saved, not the older ones of its list.
 */
export function usePendingArgs(): <A extends unknown[]>(key: WriteKey) => A | undefined {
  const { queryClient } = useSessionClient();
  return useCallback(
    <A extends unknown[]>(key: WriteKey) =>
      queryClient.getMutationCache().find({ mutationKey: key, exact: true, status: "pending" })?.state
        .variables as A | undefined,
    [queryClient],
  );
}
