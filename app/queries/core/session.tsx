/**
 * The store of one signed-in session: every load's answer and every write in flight, keyed by what
 * it is about. A new session starts from an empty store; the store of a session that ended is
 * cleared, so nothing of one user's data or writes reaches the next.
 */
import {
  notifyManager,
  type Query,
  QueryClient,
  QueryClientProvider,
  useQueryClient,
} from "@tanstack/react-query";
import { type PropsWithChildren, useEffect, useState } from "react";

// The store tells the screens of a change in a microtask, not at the next timer tick: an answer is
// drawn as soon as it lands, and a test on fake timers sees it without moving the clock.
notifyManager.setScheduler(queueMicrotask);

/**
 * A key in the store: a readonly array whose first item names the domain's record
 * (`["orders", storeId, filters]`, `["menu"]`, `["item", id, "save"]`).
 */
export type StoreKey = readonly [string, ...unknown[]];

/**
 * The defaults of a till: a failed load is shown, not tried again behind the user's back (it is
 * asked again on "Réessayer", at its next poll and at the next mount of a screen that shows it); no
 * load again because the window got the focus or the link came back; the data of a key kept when
 * its refetch fails. Requests go whatever the page thinks of the link: the client's own time-out and
 * the screens' failure bands say what happened, where a paused request would say nothing.
 */
export function makeSessionClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: {
        retry: false,
        staleTime: 0,
        refetchOnWindowFocus: false,
        refetchOnReconnect: false,
        refetchIntervalInBackground: true,
        // A key in error is asked again by every new screen that shows it, whatever its freshness.
        refetchOnMount: (query: Query) => (query.state.status === "error" ? "always" : true),
        networkMode: "always",
      },
      mutations: { retry: false, networkMode: "always" },
    },
  });
}

/**
 * Provides the session's store to the signed-in tree. `session` names the session (its user and
 * organisation): another one gets a new, empty store, and the store of the one that ended (or of a
 * tree unmounted at sign-out) is cleared.
 */
export function SessionQueries({ session, children }: PropsWithChildren<{ session: string }>) {
  const [held, setHeld] = useState(() => ({ session, client: makeSessionClient() }));
  let current = held;
  if (held.session !== session) {
    current = { session, client: makeSessionClient() };
    setHeld(current);
  }
  const { client } = current;
  useEffect(() => () => endSession(client), [client]);
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

/** What each part kept beside a session's store does when the session ends (drafts emptied, watches stopped). */
const endings = new WeakMap<QueryClient, Set<() => void>>();

/**
 * Runs `ending` when the session of `client` ends (sign-out, another user): what is kept beside the
 * store (typed drafts, intents watched) goes with it.
 */
export function whenSessionEnds(client: QueryClient, ending: () => void): void {
  let set = endings.get(client);
  if (!set) {
    set = new Set();
    endings.set(client, set);
  }
  set.add(ending);
}

/** Ends the session of `client`: its store is cleared, and every part kept beside it. */
export function endSession(client: QueryClient): void {
  client.clear();
  const set = endings.get(client);
  endings.delete(client);
  for (const ending of set ?? []) ending();
}

/** What a screen or a domain file does with the session's store beyond its own loads and writes. */
export interface SessionClient {
  /** The store itself (TanStack Query's client). */
  readonly queryClient: QueryClient;
  /**
   * Loads again every key that starts with `prefix` (what a write changed: `["orders"]`,
   * `["menu"]`): the ones on screen at once, the others when next shown. Resolves once the reloads
   * shown have ended; their failure is no failure of the write (each key shows its own), so it never
   * rejects.
   */
  invalidate: (prefix: StoreKey) => Promise<void>;
  /**
   * Loads again now every key on screen that starts with `prefix`, and rejects when one of them
   * fails: what a write that sets a state reads back after its answer was lost (`useAction`'s
   * `sets`), so that "what is shown is what is recorded" is said only once it is so.
   */
  readBack: (prefix: StoreKey) => Promise<void>;
}

const clients = new WeakMap<QueryClient, SessionClient>();

/** The session client of a store (one per store, so it is stable between renders). */
export function sessionClientOf(queryClient: QueryClient): SessionClient {
  let found = clients.get(queryClient);
  if (!found) {
    found = {
      queryClient,
      invalidate: (prefix) => queryClient.invalidateQueries({ queryKey: prefix }).catch(() => undefined),
      readBack: (prefix) =>
        queryClient.refetchQueries({ queryKey: prefix, type: "active" }, { throwOnError: true }),
    };
    clients.set(queryClient, found);
  }
  return found;
}

/** The signed-in session's store; throws outside `SessionQueries`. */
export function useSessionClient(): SessionClient {
  return sessionClientOf(useQueryClient());
}
