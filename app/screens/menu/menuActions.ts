/** How every change of the menu editor runs: the write, the reload of what it changed, the alert. */
import { useCallback } from "react";
import type { Live } from "@/hooks";
import type { Category, ModifierGroup } from "@/models/catalogue";
import type { IntentKey } from "@/models/intentKey";
import type { Built } from "@/models/menuEditor";
import { menuQuery, modifierGroupsQuery } from "@/queries/catalogue";
import { useIntent, useServerLoad, useSessionClient, type WriteKey } from "@/queries/core";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";

export const FAILED = "Opération échouée";

/**
 * What a write resolves to when an earlier attempt, whose answer was lost, was read back as
 * recorded: that was told in its own words, so the write's own alert is not shown.
 */
export const TOLD = Symbol("told");

/** What follows a write that succeeded. */
export interface MenuOutcome {
  /** The alert while the write's box or sheet is still the one on screen. */
  success: string;
  /** The alert once it has gone, naming what was written; none when absent. */
  late?: string;
  /** What the write does to its own box or sheet (close it, empty it), while it is still on screen. */
  onShown?: () => void;
}

/**
 * The writes of the menu editor, run by an `ActionButton` bound to their box or sheet. A write that
 * fails throws, and its button tells it (naming the write once its box has gone). After a write,
 * `onShown` runs while its box is still shown, the shared data is reloaded and the outcome is told.
 */
export interface MenuActions {
  run: (live: Live, operation: () => Promise<unknown>, outcome: MenuOutcome) => Promise<void>;
  /** Reads the menu and the option groups again. */
  refresh: () => Promise<unknown>;
  /** The write and the reload, without an alert. */
  quiet: (operation: () => Promise<unknown>) => Promise<void>;
  /** Shows a refusal of typed text (nothing was sent). */
  refuse: (message: string) => void;
  /** Refuses a body that did not build, else writes it as `run` does. */
  send: <T>(
    live: Live,
    built: Built<T>,
    write: (body: T) => Promise<unknown>,
    outcome: MenuOutcome,
  ) => Promise<void>;
}

/** The body, or null after showing why it cannot be sent. */
export function bodyOrRefuse<T>(built: Built<T>, refuse: (message: string) => void): T | null {
  if (built.ok) return built.body;
  refuse(built.error);
  return null;
}

/** The organisation's menu, as every tab of the editor shows it. */
export function useMenu() {
  return useServerLoad(menuQuery, { initial: [] as Category[], keepData: true });
}

/** The option groups, as the editor's tab and the article sheet show them. */
export function useModifierGroups() {
  return useServerLoad(modifierGroupsQuery, { initial: [] as ModifierGroup[], keepData: true });
}

export function useMenuActions(): MenuActions {
  const client = useSessionClient();
  // A write may change the menu and the option groups (an assignment shows in both): both are read
  // again; a failed reload keeps what was shown, with its failure, and the write stays recorded.
  const refresh = useCallback(
    () => Promise.all([client.invalidate(menuQuery.key), client.invalidate(modifierGroupsQuery.key)]),
    [client],
  );
  const quiet = useCallback(
    async (operation: () => Promise<unknown>) => {
      await operation();
      await refresh();
    },
    [refresh],
  );
  const run = useCallback(
    async (live: Live, operation: () => Promise<unknown>, outcome: MenuOutcome) => {
      const answer = await operation();
      // Whether the box is still shown is read once, before `onShown` closes it.
      const shown = live();
      if (shown) outcome.onShown?.();
      await refresh();
      if (answer === TOLD) return;
      if (shown) Alert.alert(brandName(), outcome.success);
      else if (outcome.late) Alert.alert(brandName(), outcome.late);
    },
    [refresh],
  );
  const refuse = useCallback((message: string) => Alert.alert(brandName(), message), []);
  const send = useCallback(
    async <T>(live: Live, built: Built<T>, write: (body: T) => Promise<unknown>, outcome: MenuOutcome) => {
      const body = bodyOrRefuse(built, refuse);
      if (!body) return;
      await run(live, () => write(body), outcome);
    },
    [refuse, run],
  );
  return { run, quiet, refuse, send, refresh };
}

/** The name a stored answer gives its record (`{"result": {"name": …}}`), if any. */
function recordedName(answer: unknown): string | null {
  if (typeof answer !== "object" || answer === null) return null;
  const body = answer as { result?: { name?: unknown }; data?: { name?: unknown } };
  const name = body.result?.name ?? body.data?.name;
  return typeof name === "string" && name.trim() ? name : null;
}

/**
 * A creation of the menu editor, with its intent kept in the session under `key` across folds,
 * closes and tabs: the write given wraps `create` with the intent's key; after a lost answer the
 * next press reads back first, and a creation found recorded is told ("L'article « Miel » est
 * créé.") in place of being sent again (the write then resolves to `TOLD`). `made` is handed what
 * the press kept beside its body (the form sent) once the creation is known recorded, either way.
 */
export function useCreation<B, R, K = undefined>(
  key: WriteKey,
  told: (name: string | null) => string,
  create: (body: B, intentKey: IntentKey) => Promise<R>,
  made?: (kept: K) => void,
): (body: B, kept?: K) => Promise<R | typeof TOLD> {
  const client = useSessionClient();
  const intent = useIntent(key, {
    recorded: (answer, kept) => {
      Alert.alert(brandName(), told(recordedName(answer)));
      made?.(kept as K);
      void client.invalidate(menuQuery.key);
      void client.invalidate(modifierGroupsQuery.key);
    },
  });
  return async (body: B, kept?: K) => {
    let sent = false;
    const answer = await intent.send(
      body,
      (intentKey) => {
        sent = true;
        return create(body, intentKey);
      },
      kept,
    );
    if (!sent) return TOLD;
    made?.(kept as K);
    return answer as R;
  };
}
