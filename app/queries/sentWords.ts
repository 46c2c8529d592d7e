/** What a write's open attempt sent, in the user's words, for the read-back of a lost answer to name it. */
import { hashKey, type QueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { useSessionClient, type WriteKey } from "@/queries/core";

const words = new WeakMap<QueryClient, Map<string, string>>();

function wordsOf(client: QueryClient): Map<string, string> {
  let kept = words.get(client);
  if (!kept) {
    kept = new Map();
    words.set(client, kept);
  }
  return kept;
}

/**
 * What the open attempt of a write sent, in the user's words ("L'achat de 5 000 Ar"), kept with the
 * session's store beside its intent: a tab drawn afresh or a screen left and come back to still
 * names what a lost attempt recorded once it is read back.
 */
export function useSentWords(key: WriteKey): { keep: (text: string) => void; read: () => string | null } {
  const { queryClient } = useSessionClient();
  const map = wordsOf(queryClient);
  const hash = hashKey(key);
  const keep = useCallback((text: string) => void map.set(hash, text), [map, hash]);
  const read = useCallback(() => map.get(hash) ?? null, [map, hash]);
  return { keep, read };
}

/** `useSentWords(key).keep` for a write whose key is known only as it runs (see `useIntentSender`). */
export function useWordsKeeper(): (key: WriteKey, text: string) => void {
  const { queryClient } = useSessionClient();
  const map = wordsOf(queryClient);
  return useCallback((key: WriteKey, text: string) => void map.set(hashKey(key), text), [map]);
}

/**
 * The body of a write's first answer as the back-end stored it (its envelope's `result` or `data`),
 * for a read-back that shows what was recorded; null when there is none.
 */
export function recordedBody<T>(answer: unknown): T | null {
  if (typeof answer !== "object" || answer === null) return null;
  const stored = answer as { result?: unknown; data?: unknown };
  const body = "result" in stored ? stored.result : "data" in stored ? stored.data : answer;
  return (body ?? null) as T | null;
}
