/**
 * A form's texts as typed, kept outside React (`openingDraft.ts`): a key typed in one of its fields
 * draws nothing, and the form reads them when it is sent.
 *
 * A form that writes keeps its draft in the session's store under its target (`useDraft(key,
 * initial)`: `["notification", "new"]`, `["ingredient", "new"]`, `["order", id, "note"]`): a close
 * and reopen, a fold or a screen left and come back to shows what was typed, until the write it fed
 * is recorded (`clearSent`) or the user empties it. Sign-out empties every draft.
 */
import { hashKey, type QueryClient, QueryClientContext } from "@tanstack/react-query";
import { useContext, useRef } from "react";
import { type StoreKey, whenSessionEnds } from "@/queries/core/session";
import { type Draft, type DraftText, makeDraft, useDraftValue, useOpeningDraft } from "./openingDraft";

export { type Draft, type DraftText, makeDraft, useDraftValue, useOpeningDraft };

/** A form's draft kept in the session's store under its target. */
export interface KeptDraft<T extends object> extends Draft<T> {
  /** Back to the form's first values: the user gave it up. */
  reset(): void;
  /**
   * The write fed by `sent` is recorded: each of its fields that still holds what was sent goes back
   * to its first value, and a field typed since the press stays.
   */
  clearSent(sent: Partial<T>): void;
}

function keepDraft<T extends object>(initial: T): KeptDraft<T> {
  const draft = makeDraft(initial);
  return {
    ...draft,
    reset: () => draft.set(initial),
    clearSent(sent) {
      const form = draft.get();
      const names = (Object.keys(sent) as (keyof T)[]).filter((name) => Object.is(form[name], sent[name]));
      if (names.length === 0) return;
      draft.set(Object.fromEntries(names.map((name) => [name, initial[name]])) as Partial<T>);
    },
  };
}

const kept = new WeakMap<QueryClient, Map<string, KeptDraft<object>>>();

function draftsOf(client: QueryClient): Map<string, KeptDraft<object>> {
  let drafts = kept.get(client);
  if (!drafts) {
    const made = new Map<string, KeptDraft<object>>();
    drafts = made;
    kept.set(client, made);
    whenSessionEnds(client, () => {
      made.clear();
      kept.delete(client);
    });
  }
  return drafts;
}

/**
 * The draft kept in the session's store under `key`, made from `initial` at its first use: every
 * opening of the form that names the key shares it. Outside a session there is none to keep it in.
 */
export function keptDraftOf<T extends object>(client: QueryClient, key: StoreKey, initial: T): KeptDraft<T> {
  const drafts = draftsOf(client);
  const hash = hashKey(key);
  let draft = drafts.get(hash) as KeptDraft<T> | undefined;
  if (!draft) {
    draft = keepDraft(initial);
    drafts.set(hash, draft as unknown as KeptDraft<object>);
  }
  return draft;
}

/**
 * A form that writes: its draft kept in the session's store under its target (`["ingredient",
 * "new"]`), the same draft for every opening until the session ends. The lint refuses a screen's
 * draft without its key.
 */
export function useDraft<T extends object>(key: StoreKey, initial: T): KeptDraft<T>;
/**
 * A draft made once for the component, starting from `initial`, gone with it. A screen's form uses
 * the keyed one, or `useOpeningDraft` for a form that writes nothing.
 */
export function useDraft<T extends object>(initial: T): Draft<T>;
export function useDraft<T extends object>(first: StoreKey | T, second?: T): Draft<T> {
  const client = useContext(QueryClientContext);
  const own = useRef<Draft<T> | null>(null);
  if (Array.isArray(first)) {
    if (!client) throw new Error("A kept draft needs the session's store");
    return keptDraftOf(client, first as unknown as StoreKey, second as T);
  }
  if (!own.current) own.current = makeDraft(first as T);
  return own.current;
}
