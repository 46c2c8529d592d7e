/**
 * Intents: one key for all the attempts of one write, kept in the session's store under the
 * write's key (its target and kind), not in a component, so a sheet closed and reopened or a screen
 * left and come back to finds the same intent and key until the write's outcome is known.
 */
import { hashKey, type QueryClient } from "@tanstack/react-query";
import { useCallback, useLayoutEffect, useRef, useSyncExternalStore } from "react";
import { lateRefusalText, subjectOf } from "@/hooks/useAction";
import { type IntentKey, KEY_REUSED_TEXT, newIntentKey } from "@/models/intentKey";
import { ApiError, backendErrorOf, isLostAnswer, readBackLoss } from "@/services/api/apiErrors";
import { getIntentOutcome, type IntentOutcome } from "@/services/api/intentService";
import { Alert } from "@/utils/Alert";
import { useSessionClient, whenSessionEnds } from "./session";
import { isWritePending, runAsPending, type WriteKey } from "./write";

/** What a press says while the write of an earlier attempt is still being recorded. */
export const STILL_RECORDING_TEXT =
  "L'opération précédente est encore en cours d'enregistrement : patientez un instant, puis réessayez.";

/** What a press says when what became of an earlier attempt could not be learnt (no answer again). */
export const OUTCOME_UNKNOWN_TEXT =
  "Impossible de vérifier si l'opération précédente a été enregistrée : le serveur ne répond pas. Réessayez dans un instant.";

/**
 * The back-end's refusal of a key it recorded for another body, in our words: it can only mean an
 * earlier attempt was recorded, which the next press reads back.
 */
export const SENT_BEFORE_TEXT =
  "Cette opération a déjà été envoyée avec d'autres valeurs : appuyez de nouveau pour voir ce qui a été enregistré.";

/** What a write whose lost attempt was read back as never received says: it may be pressed again. */
export const NOT_RECORDED_TEXT = "rien n'a été enregistré. Vous pouvez appuyer de nouveau.";

/**
 * When a lost attempt is read back on its own, after its loss was told: soon, then less and less
 * often, for as long as a held answer may still be recorded.
 */
export const LATE_WATCH_MS = [2_000, 3_000, 5_000, 10_000, 15_000, 30_000];
/** How long a lost attempt is watched at most before only the next press reads it back. */
export const LATE_WATCH_FOR_MS = 10 * 60_000;

/** What says, in the user's words, what an attempt recorded: the screen's `recorded`. */
type Teller = (answer: unknown, kept: unknown) => void;

/** The attempt of an intent whose outcome is not known yet. */
interface Attempt {
  key: IntentKey;
  /** The body sent, as text. */
  body: string;
  /** Its answer was lost: the back-end may have recorded it. */
  lost: boolean;
  /** What the press meant beyond what it sent, handed to `recorded` with its answer. */
  kept?: unknown;
  /**
   * Read back on its own as recorded, with this answer, and told: the next press does what a
   * read-back at the press does (`recorded` again, nothing sent), so that no screen sends it twice.
   */
  known?: { answer: unknown };
}

interface IntentEntry {
  attempt: Attempt | null;
}

/** The intents of one session, by write key; an intent whose outcome is known leaves it. */
class IntentStore {
  private readonly entries = new Map<string, IntentEntry>();
  private readonly listeners = new Set<() => void>();
  /** The words of the last screen that named each key: told even once that screen has gone. */
  private readonly tellers = new Map<string, { current: IntentOptions }>();
  /** What each key's write is, as its refusal names it ("Envoi de la notification refusé"). */
  private readonly names = new Map<string, string>();
  private readonly timers = new Set<ReturnType<typeof setTimeout>>();
  private ended = false;

  /** The screen naming `key` now says what its attempts recorded. */
  tellWith(key: WriteKey, options: { current: IntentOptions }): void {
    this.tellers.set(hashKey(key), options);
  }

  teller(key: WriteKey): Teller | undefined {
    const options = this.tellers.get(hashKey(key));
    return options ? (answer, kept) => options.current.recorded?.(answer, kept) : undefined;
  }

  name(key: WriteKey, refusal: string | null): void {
    if (refusal) this.names.set(hashKey(key), refusal);
  }

  nameOf(key: WriteKey): string | undefined {
    return this.names.get(hashKey(key));
  }

  /**
   * Reads back on its own an attempt whose answer was lost, after its loss was told, until its
   * outcome is known: a held answer recorded late is told in the screen's words (its `recorded`)
   * and kept as known for the next press; a late refusal is told by its write's name; an attempt
   * never received, as free to send again. A press meanwhile takes it over (it reads back itself),
   * and the session's end stops it.
   */
  watch(key: WriteKey, lost: Attempt, fallback: Teller): void {
    const started = Date.now();
    let round = 0;
    const next = () => {
      if (this.ended || this.attempt(key) !== lost) return;
      if (Date.now() - started >= LATE_WATCH_FOR_MS) return;
      const wait = LATE_WATCH_MS[Math.min(round++, LATE_WATCH_MS.length - 1)];
      const timer = setTimeout(() => {
        this.timers.delete(timer);
        void look();
      }, wait);
      this.timers.add(timer);
    };
    const look = async () => {
      if (this.ended || this.attempt(key) !== lost) return;
      const outcome = await readBack(lost.key);
      // A press read it back meanwhile, or the session ended: that told it.
      if (this.ended || this.attempt(key) !== lost) return;
      if (outcome === null || outcome.state === "running") return next();
      const subject = subjectOf(this.nameOf(key) ?? "L'opération");
      if (outcome.state === "unseen") {
        this.set(key, { ...lost, lost: false });
        Alert.alert("Non enregistré", `${subject} : ${NOT_RECORDED_TEXT}`);
        return;
      }
      if (outcome.status >= 400) {
        this.set(key, null);
        Alert.alert("Erreur", lateRefusalText(this.nameOf(key) ?? subject, storedRefusal(outcome)));
        return;
      }
      // Kept as known until the next press, which then does what a read-back at the press does.
      this.set(key, { ...lost, lost: false, known: { answer: outcome.answer } });
      (this.teller(key) ?? fallback)(outcome.answer, lost.kept);
    };
    next();
  }

  /** The session ended: nothing is watched or told any more. */
  end(): void {
    this.ended = true;
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    this.entries.clear();
  }

  attempt(key: WriteKey): Attempt | null {
    return this.entries.get(hashKey(key))?.attempt ?? null;
  }

  set(key: WriteKey, attempt: Attempt | null): void {
    const hash = hashKey(key);
    if (attempt) this.entries.set(hash, { attempt });
    else this.entries.delete(hash);
    for (const listener of [...this.listeners]) listener();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };
}

const stores = new WeakMap<QueryClient, IntentStore>();

function intentStoreOf(client: QueryClient): IntentStore {
  let store = stores.get(client);
  if (!store) {
    const made = new IntentStore();
    store = made;
    stores.set(client, made);
    whenSessionEnds(client, () => {
      made.end();
      stores.delete(client);
    });
  }
  return store;
}

/** How an intent's earlier attempt ended, once read back before a close. */
export type Settled =
  /** Nothing of it may be recorded (none was lost, or the back-end never saw it): the intent is over. */
  | "free"
  /** It was recorded, and `recorded` told it: the intent is over. */
  | "recorded"
  /** The back-end is still recording it: the intent stays. */
  | "running"
  /** What became of it could not be learnt (no answer again): the intent stays, lost. */
  | "unknown";

export interface IntentOptions {
  /**
   * Says in the user's words what an earlier attempt recorded, given the write's first answer as
   * the back-end stored it ("L'achat de 5 000 Ar est enregistré sur KR-DEMO001"), and refreshes
   * what it changed. Called instead of sending again, with what that attempt's press kept beside
   * its body (`send`'s `kept`: the first purchase typed with a card), which was never sent.
   */
  recorded?: (answer: unknown, kept: unknown) => void;
}

export interface KeptIntent {
  /** The key of the attempt whose outcome is not known yet, null when none is open. */
  readonly key: IntentKey | null;
  /** The last attempt's answer was lost: the next press, or a close, first reads back its outcome. */
  readonly lost: boolean;
  /**
   * Sends the write with the intent's key. After a lost answer, first asks what became of it:
   * recorded → `recorded` tells it, nothing is sent and this resolves to undefined; still running →
   * rejects with `STILL_RECORDING_TEXT`, nothing sent; never seen → the write goes with `body` as it
   * is now (a changed body under a new key). A success ends the intent; a refusal keeps its key for
   * the same body sent again; a lost answer rejects with a time-out known as keyed (which `useAction`
   * tells as safe to press again) and keeps the intent, lost. `kept` is what the press means beyond its body, kept with the
   * attempt for `recorded`.
   */
  send: <R>(body: unknown, write: (key: IntentKey) => Promise<R>, kept?: unknown) => Promise<R | undefined>;
  /**
   * Before the sheet closes: reads back an attempt whose answer was lost (see `Settled`); an intent
   * whose attempts were all refused is dropped. Never rejects.
   */
  settle: () => Promise<Settled>;
  /** The intent is over, whatever its last attempt did: the next `send` makes a new key. */
  end: () => void;
}

/** The name of an intent's keys in the back-end's logs: its noun and kind ("card-purchase"). */
function kindOf(key: WriteKey): string {
  return `${key[0]}-${key[key.length - 1]}`;
}

/** The failure a recorded refusal (a stored answer of 4xx) stands for. */
function storedRefusal(outcome: { status: number; answer: unknown }): ApiError {
  const text = backendErrorOf({ data: outcome.answer }) ?? "Opération refusée";
  return new ApiError(text, { status: outcome.status });
}

/** Whether a failure is the back-end's refusal of a key recorded for another body. */
function isKeyReused(thrown: unknown): boolean {
  if (!(thrown instanceof Error)) return false;
  const reason = (thrown as { reason?: unknown }).reason;
  return (typeof reason === "string" ? reason : thrown.message).startsWith(KEY_REUSED_TEXT);
}

async function readBack(key: IntentKey): Promise<IntentOutcome | null> {
  try {
    return await getIntentOutcome(key);
  } catch {
    return null;
  }
}

/** The refusal of the write whose action is starting, while its first steps run (`startNamed`). */
let starting: string | null = null;

/**
 * Runs the first, synchronous steps of a write's action with its name known: an intent it sends
 * then under a key of its own (an order's payment, sent by the order's change) is named by it too.
 */
export function startNamed<T>(name: string | null, start: () => T): T {
  const before = starting;
  starting = name;
  try {
    return start();
  } finally {
    starting = before;
  }
}

/** `KeptIntent.send` for the intent kept under `writeKey` in `store`. */
async function sendIntent<R>(
  store: IntentStore,
  writeKey: WriteKey,
  body: unknown,
  write: (key: IntentKey) => Promise<R>,
  recorded: (answer: unknown, kept: unknown) => void,
  kept?: unknown,
): Promise<R | undefined> {
  if (starting) store.name(writeKey, starting);
  const text = JSON.stringify(body ?? null);
  let previous = store.attempt(writeKey);
  if (previous?.lost) {
    const lost = previous;
    const outcome = await readBack(lost.key);
    if (store.attempt(writeKey) !== lost) {
      // Read back on its own meanwhile (`watch`): what it learnt holds.
      previous = store.attempt(writeKey);
    } else {
      if (outcome === null) throw new Error(OUTCOME_UNKNOWN_TEXT);
      if (outcome.state === "running") throw new Error(STILL_RECORDING_TEXT);
      if (outcome.state === "recorded") {
        store.set(writeKey, null);
        if (outcome.status >= 400) throw storedRefusal(outcome);
        recorded(outcome.answer, lost.kept);
        return undefined;
      }
      // Never seen: nothing of it was recorded.
      previous = { ...lost, lost: false };
    }
  }
  if (previous?.known) {
    store.set(writeKey, null);
    recorded(previous.known.answer, previous.kept);
    return undefined;
  }
  const attempt: Attempt = {
    key: previous && previous.body === text ? previous.key : newIntentKey(kindOf(writeKey)),
    body: text,
    lost: false,
    kept,
  };
  store.set(writeKey, attempt);
  try {
    const answer = await write(attempt.key);
    if (store.attempt(writeKey) === attempt) store.set(writeKey, null);
    return answer;
  } catch (thrown) {
    const lost = isLostAnswer(thrown);
    const reused = isKeyReused(thrown);
    if (store.attempt(writeKey) === attempt) {
      const kept = { ...attempt, lost: lost || reused };
      store.set(writeKey, kept);
      // Its loss is told now; what became of it is told when it is known, wherever the user is.
      if (lost) store.watch(writeKey, kept, recorded);
    }
    if (reused) throw new ApiError(SENT_BEFORE_TEXT, { status: 422 });
    // Sent with its key: its outcome is read back before anything is sent again.
    if (lost) throw readBackLoss();
    throw thrown;
  }
}

/**
 * The intent of a write whose target is known only as it runs (the first purchase of a card the
 * same press made): `send(key, body, write, recorded?)` sends it as `useIntent(key).send` would,
 * and keeps it under `key`, so that the screen of that target (`useIntent(key)`) finds a lost
 * attempt and reads it back before sending anything again. While it runs it is the pending write
 * of `key`: that screen's button is busy and sends nothing. With a write of `key` already pending,
 * nothing is sent and it rejects with `STILL_RECORDING_TEXT`.
 */
export function useIntentSender(): <R>(
  key: WriteKey,
  body: unknown,
  write: (intentKey: IntentKey) => Promise<R>,
  recorded?: (answer: unknown) => void,
) => Promise<R | undefined> {
  const { queryClient } = useSessionClient();
  const store = intentStoreOf(queryClient);
  return useCallback(
    (key, body, write, recorded) => {
      if (isWritePending(queryClient, key)) return Promise.reject(new Error(STILL_RECORDING_TEXT));
      return runAsPending(queryClient, key, [], () =>
        sendIntent(store, key, body, write, (answer) => recorded?.(answer)),
      );
    },
    [queryClient, store],
  );
}

/**
 * The intent kept in the session's store under `key` (the write's key, e.g.
 * `["card", cardId, "purchase"]`): every opening that names the key shares it.
 */
export function useIntent(key: WriteKey, options: IntentOptions = {}): KeptIntent {
  const { queryClient } = useSessionClient();
  const store = intentStoreOf(queryClient);
  const keyRef = useRef(key);
  keyRef.current = key;
  const optionsRef = useRef(options);
  optionsRef.current = options;
  const hash = hashKey(key);
  // The words of the screen shown last for the key tell what a lost attempt recorded late.
  // biome-ignore lint/correctness/useExhaustiveDependencies: the key is read through its hash
  useLayoutEffect(() => store.tellWith(keyRef.current, optionsRef), [store, hash]);
  // biome-ignore lint/correctness/useExhaustiveDependencies: the key is read through its hash
  const read = useCallback(() => store.attempt(keyRef.current), [store, hash]);
  const attempt = useSyncExternalStore(store.subscribe, read, read);

  // biome-ignore lint/correctness/useExhaustiveDependencies: the key is read through its hash
  const send = useCallback(
    <R>(body: unknown, write: (key: IntentKey) => Promise<R>, kept?: unknown): Promise<R | undefined> =>
      sendIntent(
        store,
        keyRef.current,
        body,
        write,
        (answer, kept) => optionsRef.current.recorded?.(answer, kept),
        kept,
      ),
    [store, hash],
  );

  // biome-ignore lint/correctness/useExhaustiveDependencies: the key is read through its hash
  const settle = useCallback(async (): Promise<Settled> => {
    const writeKey = keyRef.current;
    const open = store.attempt(writeKey);
    if (open?.known) {
      // Told already, when it was read back on its own.
      store.set(writeKey, null);
      return "recorded";
    }
    if (!open?.lost) {
      if (open) store.set(writeKey, null);
      return "free";
    }
    const outcome = await readBack(open.key);
    if (outcome === null) return "unknown";
    if (outcome.state === "running") return "running";
    if (store.attempt(writeKey) === open) store.set(writeKey, null);
    if (outcome.state === "unseen" || outcome.status >= 400) return "free";
    optionsRef.current.recorded?.(outcome.answer, open.kept);
    return "recorded";
  }, [store, hash]);

  // biome-ignore lint/correctness/useExhaustiveDependencies: the key is read through its hash
  const end = useCallback(() => store.set(keyRef.current, null), [store, hash]);

  return { key: attempt?.key ?? null, lost: attempt?.lost === true, send, settle, end };
}

/** Names the write of `key` by its refusal, for what a lost attempt of it tells late. */
export function nameIntent(client: QueryClient, key: WriteKey, refusal: string | null): void {
  intentStoreOf(client).name(key, refusal);
}
