/** How every change of the menu editor runs: the write, the reload of the shared data, the alert. */
import { useCallback } from "react";
import { usePym } from "@/context/PymContext";
import type { Live } from "@/hooks";
import type { Built } from "@/models/menuEditor";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";

export const FAILED = "Opération échouée";

/**
 * The writes of the menu editor, run by an `ActionButton` bound to their box or sheet. A write that
 * fails throws, and its button tells it (naming the write once its box has gone). After a write the
 * shared data is reloaded; its success text shows while its box is still the one on screen, and the
 * `late` text (naming what was written) once it has gone.
 */
export interface MenuActions {
  run: (live: Live, operation: () => Promise<unknown>, success: string, late?: string) => Promise<void>;
  /** The same without an alert. */
  quiet: (operation: () => Promise<unknown>) => Promise<void>;
  /** Shows a refusal of typed text (nothing was sent). */
  refuse: (message: string) => void;
  /** Refuses a body that did not build, else writes it as `run` does. */
  send: <T>(
    live: Live,
    built: Built<T>,
    write: (body: T) => Promise<unknown>,
    success: string,
  ) => Promise<void>;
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
      await operation();
      await refreshPrivateData();
    },
    [refreshPrivateData],
  );
  const run = useCallback(
    async (live: Live, operation: () => Promise<unknown>, success: string, late?: string) => {
      await quiet(operation);
      if (live()) Alert.alert(brandName(), success);
      else if (late) Alert.alert(brandName(), late);
    },
    [quiet],
  );
  const refuse = useCallback((message: string) => Alert.alert(brandName(), message), []);
  const send = useCallback(
    async <T>(live: Live, built: Built<T>, write: (body: T) => Promise<unknown>, success: string) => {
      const body = bodyOrRefuse(built, refuse);
      if (!body) return;
      await run(live, () => write(body), success);
    },
    [refuse, run],
  );
  return { run, quiet, refuse, send };
}
