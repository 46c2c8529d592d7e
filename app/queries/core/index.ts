/**
 * The session's keyed store: every load's answer, every write in flight and every intent's key live
 * in one store per signed-in session, keyed by what they are about, shared by every screen. What a
 * screen shows, has in flight or is about to send belongs to its target, never to one opening of a
 * sheet: closing, reopening, folding or remounting changes none of it.
 *
 * Built on TanStack Query (v5). Screens and components use only what this module exports and the
 * domain files (`app/queries/<domain>.ts`); they never import `services/api` (the lint refuses it).
 *
 * ## The session
 * `SessionQueries` (in `SignedInNavigator`) provides a new, empty store for each session and clears
 * it when the session ends. Anything that reads the store is drawn under it. Tests render their
 * screen inside `<SessionQueries session="test">`. `useSessionClient()` gives `invalidate(prefix)`,
 * to refresh what a write changed (`invalidate(["orders"])`), and the store itself (`queryClient`).
 *
 * ## Loads
 * A domain file defines each load once: `export const ordersQuery = (storeId, filters) =>
 * serverQuery(["orders", storeId, filters], () => listOrders(...))`; the key starts with the
 * domain's noun and holds all the request depends on. A screen reads it with
 * `useServerLoad(ordersQuery(storeId, filters), { initial: [], keepData?, keepOnFailure?, enabled?,
 * pollMs?, fallbackError? })`, which returns a `LoadState<T>` (`data, error, loading, loaded,
 * reload, setData`) for `ListState`.
 * - An answer lands in its own key: a late answer for another key never changes what is shown.
 * - A failed refetch keeps the key's data with its `error`; one key's failure never empties another.
 * - A failed load is asked again on `reload` (busy from its press), at the next poll and at the next
 *   mount of a screen that shows it; nothing is retried behind the user's back, and the window's
 *   focus loads nothing.
 * - A load that got no answer in time is told as a load that failed (`loadFailureText`).
 * - `setData` writes the key's entry (every screen showing it sees the edit) and drops the requests
 *   of that key still on their way.
 *
 * ## Writes
 * `useAction(action, binding, { key, done?, failed?, lost?, sets?, refusal? })` is the one way to write; `key` (a
 * `WriteKey`: `["item", id, "save"]`, `["item", "new", "create"]`, `["card", id, "purchase"]`,
 * `["order", id, "payment"]`, or a function of the run's arguments for a row's button) is required.
 * - `busy` is true while a run with that key is pending anywhere in the session (another opening,
 *   after a remount or a fold); `run` sends nothing while one is (checked synchronously).
 *   `pendingFor(...args)` tells it for a key named from the arguments.
 * - `usePendingWrite(key)` gives the arguments of the pending run: a sheet reopened during its save
 *   shows the values being saved. `useWriteBusy(key)` tells busy without a write of its own.
 * - The binding rule holds: `done`/`failed` run only while the run's binding is live; a refusal that
 *   lands once it has ended is told naming its target (the binding's refusal); a lost answer then
 *   says it may have been recorded.
 * - A lost answer never reaches `failed`, which gets refusals only: the layer tells it while the
 *   sheet is shown too, naming the write ("Arrêt de Table 1 : La connexion a été perdue : …"). A
 *   screen that must give back or read again what it showed says so in `lost` (awaited first: the
 *   row shows what is recorded when the loss is told).
 * - The words of a loss are true for how the write was sent (`LostWrite`): a write sent with its
 *   intent's key reads its outcome back at the next press, so pressing again is safe; a write that
 *   sets a state and says so with `sets` (its target's read-back, awaited) is told that what is shown
 *   is what is recorded; any other (a toggle, an addition, a delete) is told to check what is shown
 *   before pressing again. A read (a binding that names no refusal) gets its loss in `failed`,
 *   with the transport's words: nothing was recorded.
 * - `useLiveAction` hands the action its run's `live`, as before.
 *
 * ## Intents
 * `useIntent(key, { recorded })` returns the intent kept under the write's key (give the write and
 * its intent the same key): the same intent and `IntentKey` across closes, reopenings and screens
 * left, until its outcome is known. Inside the action: `intent.send(body, (intentKey) =>
 * service(..., intentKey))`, where `body` is what the write sends (what decides whether a retry is
 * the same intent).
 * - A lost answer (a time-out, a connection cut, a gateway 502/503/504) rejects with a time-out
 *   known as keyed, never a refusal, and keeps the intent `lost`.
 * - Its outcome is then read back on its own (soon, then less and less often: `LATE_WATCH_MS`) until
 *   it is known, and told wherever the user is, the screen closed or not: recorded, in the words of
 *   the last screen that named the key (its `recorded`), and kept for the next press, which sends
 *   nothing; refused, by the write's refusal; never received, as free to send again. The session's
 *   end stops it.
 * - The next press first asks `GET /intents/{key}` (`getIntentOutcome`): recorded → `recorded(answer)`
 *   says what was recorded in the user's words and refreshes; `send` sends nothing and resolves to
 *   undefined (so `done` gets undefined); still running → rejects with `STILL_RECORDING_TEXT`;
 *   never seen → sends what the form now holds (a changed body under a new key).
 * - Closing a sheet: `await intent.settle()` reads back a lost attempt first ("free", "recorded",
 *   "running", "unknown"; the intent stays for the last two).
 * - No text about keys reaches a user: the back-end's refusal of a reused key reads
 *   `SENT_BEFORE_TEXT`, and the next press reads back what was recorded.
 * - A write whose target is known only as it runs (the first purchase of a card just made) is sent
 *   with `useIntentSender()(key, body, write)`, kept under that key for its target's `useIntent`,
 *   and is the pending write of that key while it runs (its target's button busy, sending nothing).
 * - `send(body, write, kept)` keeps `kept` with the attempt: what the press meant beyond what it
 *   sent (the first purchase typed with a card), handed to `recorded(answer, kept)` when a lost
 *   attempt is read back as recorded, so that the rest of the press can be done then.
 * The sale's read-back by key goes through this same mechanism (`getIntentOutcome`).
 *
 * ## Drafts
 * A form that writes keeps what was typed in the session's store under its target: `useDraft(key,
 * initial)` of `utils/formDraft` (`["notification", "new"]`, `["order", id, "note"]`), so a close
 * and reopen, a fold or a remount shows it; the action empties it once its write is recorded
 * (`clearSent`, `reset`), whether or not the form is still shown. The lint refuses a screen's draft
 * without its key. Sign-out empties every draft.
 *
 * ## In tests
 * A run's request leaves at the press itself; the store tells the screens of a change in a
 * microtask (`await act(async () => {})` lets it land, with or without fake timers); polls and the
 * store's own timers follow fake timers.
 *
 * ## Failures
 * The texts of a failure for screens, which import no service: `errorText`, `refusalText`,
 * `isLostAnswer`, `isTimeout`, `TIMEOUT_TEXT`.
 */

export {
  LOST_KEYED_TEXT,
  LOST_SETS_TEXT,
  LOST_UNSURE_TEXT,
  type LostWrite,
  lostWriteText,
} from "@/hooks/useAction";
export { errorText, isLostAnswer, isTimeout, TIMEOUT_TEXT } from "@/services/api/apiErrors";
export { getIntentOutcome, type IntentOutcome } from "@/services/api/intentService";
export { refusalText } from "@/services/api/refusal";
export {
  type IntentOptions,
  type KeptIntent,
  LATE_WATCH_MS,
  NOT_RECORDED_TEXT,
  OUTCOME_UNKNOWN_TEXT,
  SENT_BEFORE_TEXT,
  type Settled,
  STILL_RECORDING_TEXT,
  useIntent,
  useIntentSender,
} from "./intent";
export {
  type ServerLoadOptions,
  type ServerQuery,
  serverQuery,
  useServerLoad,
} from "./load";
export { LOAD_FAILED_TEXT, type LoadState, loadFailureText } from "./loadState";
export {
  makeSessionClient,
  type SessionClient,
  SessionQueries,
  type StoreKey,
  useSessionClient,
} from "./session";
export {
  isWritePending,
  lateLostText,
  useAction,
  useLiveAction,
  usePendingWrite,
  useWriteBusy,
  type WriteKey,
  type WriteOptions,
  type WriteState,
} from "./write";
