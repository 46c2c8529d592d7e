/**
 * A form's texts as typed, kept outside React: a key typed in one of its fields draws nothing (the
 * field's input already shows it), the form reads them when it is sent (`get`), and a part that
 * depends on a text subscribes to what it shows of it (`useDraftValue`), so that it is drawn again
 * only when that changes. A draft of one opening lives here; the drafts kept in the session's store
 * by target are in `formDraft.ts`. This module needs no session, so the sign-in takes it alone.
 */
import { useRef, useSyncExternalStore } from "react";

/** One text of a form, as a field types in it (`FieldInput`'s and `TextField`'s `text`). */
export interface DraftText {
  get(): string;
  set(text: string): void;
  /** Called after each change of the text. Answers the unsubscription. */
  subscribe(listener: () => void): () => void;
}

type TextNames<T> = { [K in keyof T]: T[K] extends string ? K : never }[keyof T];

export interface Draft<T extends object> {
  /** The form as it is now: a new object at each change, so a sent form can be told from a later one. */
  get(): T;
  set(patch: Partial<T>): void;
  /** Called after each change of the form. Answers the unsubscription. */
  subscribe(listener: () => void): () => void;
  /** The text of `name`, the same handle at each call. */
  text(name: TextNames<T>): DraftText;
}

export function makeDraft<T extends object>(initial: T): Draft<T> {
  let form = initial;
  const listeners = new Set<() => void>();
  const texts = new Map<keyof T, DraftText>();
  const draft: Draft<T> = {
    get: () => form,
    set(patch) {
      const names = Object.keys(patch) as (keyof T)[];
      if (names.every((name) => Object.is(form[name], patch[name]))) return;
      form = { ...form, ...patch };
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    text(name) {
      let text = texts.get(name);
      if (!text) {
        const read = () => form[name] as string;
        text = {
          get: read,
          set: (typed) => draft.set({ [name]: typed } as Partial<T>),
          subscribe(listener) {
            let seen = read();
            return draft.subscribe(() => {
              if (read() === seen) return;
              seen = read();
              listener();
            });
          },
        };
        texts.set(name, text);
      }
      return text;
    },
  };
  return draft;
}

/** What `select` answers of the draft's form; the component is drawn again only when that changes. */
export function useDraftValue<T extends object, V>(draft: Draft<T>, select: (form: T) => V): V {
  const selected = () => select(draft.get());
  return useSyncExternalStore(draft.subscribe, selected, selected);
}

/**
 * A draft of one opening, gone with its component: for a form that writes nothing (a search's
 * code), whose text need not outlive its sheet, a secret (a password, a PIN), or a sheet whose close
 * gives up what was typed and whose write, once sent, is kept by its owner (the checkout and its
 * sale). Its write is still known by its key on the next opening: busy, and sent once.
 */
export function useOpeningDraft<T extends object>(initial: T): Draft<T> {
  const own = useRef<Draft<T> | null>(null);
  if (!own.current) own.current = makeDraft(initial);
  return own.current;
}
