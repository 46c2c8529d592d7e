/** How every change of the menu editor runs: the write, the reload of the shared data, the alert. */
import { useCallback } from "react";
import { usePym } from "@/context/PymContext";
import type { Built } from "@/models/menuEditor";
import { errorText } from "@/services/api/api";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";

export const FAILED = "Opération échouée";

export interface MenuActions {
  /** Runs the write; on success reloads the shared data and shows the success text. True on success. */
  run: (operation: () => Promise<unknown>, success: string) => Promise<boolean>;
  /** The same without the success alert. */
  quiet: (operation: () => Promise<unknown>) => Promise<boolean>;
  /** Shows a refusal of typed text (nothing was sent). */
  refuse: (message: string) => void;
  /** Refuses a body that did not build, else writes it as `run` does. True on success. */
  send: <T>(built: Built<T>, write: (body: T) => Promise<unknown>, success: string) => Promise<boolean>;
}

/** The body, or null after showing why it cannot be sent. */
export function bodyOrRefuse<T>(built: Built<T>, refuse: (message: string) => void): T | null {
  if (built.ok) return built.body;
  refuse(built.error);
  return null;
}

export function useMenuActions(): MenuActions {
  const { refreshPrivateData } = usePym();
  const quiet = useCallback(
    async (operation: () => Promise<unknown>) => {
      try {
        await operation();
      } catch (error) {
        Alert.alert(brandName(), errorText(error, FAILED));
        return false;
      }
      await refreshPrivateData();
      return true;
    },
    [refreshPrivateData],
  );
  const run = useCallback(
    async (operation: () => Promise<unknown>, success: string) => {
      const done = await quiet(operation);
      if (done) Alert.alert(brandName(), success);
      return done;
    },
    [quiet],
  );
  const refuse = useCallback((message: string) => Alert.alert(brandName(), message), []);
  const send = useCallback(
    async <T>(built: Built<T>, write: (body: T) => Promise<unknown>, success: string) => {
      const body = bodyOrRefuse(built, refuse);
      if (!body) return false;
      return run(() => write(body), success);
    },
    [refuse, run],
  );
  return { run, quiet, refuse, send };
}
