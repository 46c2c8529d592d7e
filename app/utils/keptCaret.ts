/**
 * A field that shows its text reformatted (digits by pairs, letters upper-cased, a date's slashes)
 * gets its text replaced after every key, and a replaced text puts the caret at its end. The one
 * mechanism here keeps the caret where the person was typing, so the next key lands next to the
 * last one, and makes Delete and Backspace at a character the formatting adds (a blank, a slash)
 * delete the typed character beyond it.
 */
import { useCallback, useLayoutEffect, useRef } from "react";
import type { NativeSyntheticEvent, TextInput, TextInputKeyPressEventData } from "react-native";
import type { DraftText } from "./formDraft";

/**
 * Where the caret goes in `shown` (the formatted text) when it stood at `caret` in `typed` (the text
 * as the field held it after the key): after as many kept characters as stood before it. A kept
 * character is one the formatting keeps (a digit of a phone number); the others it adds or drops.
 */
export function caretAfterFormat(
  typed: string,
  caret: number,
  shown: string,
  kept: (character: string) => boolean,
): number {
  let before = 0;
  for (const character of typed.slice(0, caret)) if (kept(character)) before++;
  return caretAfterKept(shown, before, kept);
}

/** The place in `shown` right after its `before`-th kept character (0: the start). */
function caretAfterKept(shown: string, before: number, kept: (character: string) => boolean): number {
  if (before <= 0) return 0;
  let seen = 0;
  for (let index = 0; index < shown.length; index++) {
    if (kept(shown[index] as string) && ++seen === before) return index + 1;
  }
  return shown.length;
}

const everyCharacter = () => true;

const keptOnly = (text: string, kept: (character: string) => boolean) => [...text].filter(kept).join("");

/**
 * A deletion that took away only characters the formatting adds (a blank between pairs) would
 * change nothing once formatted: it takes the kept character beyond them instead, the one before
 * for Backspace and the one after for Delete. Answers the text as edited and where its caret is,
 * or null when the edit was not such a deletion.
 */
export function deletionAcrossAdded(
  before: string,
  typed: string,
  key: "Backspace" | "Delete",
  kept: (character: string) => boolean,
): { text: string; caret: number } | null {
  if (typed.length >= before.length || keptOnly(typed, kept) !== keptOnly(before, kept)) return null;
  let start = 0;
  while (start < typed.length && typed[start] === before[start]) start++;
  if (key === "Backspace") {
    let index = start - 1;
    while (index >= 0 && !kept(typed[index] as string)) index--;
    if (index < 0) return null;
    return { text: typed.slice(0, index) + typed.slice(index + 1), caret: index };
  }
  let index = start;
  while (index < typed.length && !kept(typed[index] as string)) index++;
  if (index >= typed.length) return null;
  return { text: typed.slice(0, index) + typed.slice(index + 1), caret: start };
}

/** A key's edit of a field: a text typed, or Backspace or Delete. */
export type KeyEdit = { typed: string } | { deleted: "Backspace" | "Delete" };

/** A field's text changed in place: `before`'s `from`..`to` replaced by `text`, the caret put at `caret`. */
export interface ShownEdit {
  from: number;
  to: number;
  text: string;
  caret: number;
}

// A character one step of the caret takes away alone (no surrogate half, no combining mark).
const isSingleStep = (character: string | undefined) => !!character && /^[\x20-\x7e]$/.test(character);

/**
 * How the key `edit`, made with `start`..`end` selected in `before`, changes the field once its
 * format has shown it: the one stretch of `before` that changes and what replaces it ("34" and a
 * "1" typed: " 1" put after "34"; a letter refused: nothing changes), and where the caret goes.
 * Null when the format shows the key's edit as it is typed, or when that edit can't be told here (a
 * deletion at the field's edge, a character of more than one step): the browser then makes it, and
 * the format follows.
 */
export function editAsShown(
  before: string,
  start: number,
  end: number,
  edit: KeyEdit,
  format: FieldFormat,
): ShownEdit | null {
  const kept = format.kept ?? everyCharacter;
  let typed: string;
  let caret: number;
  if ("typed" in edit) {
    typed = before.slice(0, start) + edit.typed + before.slice(end);
    caret = start + edit.typed.length;
  } else {
    let from = start;
    let to = end;
    if (from === to) {
      if (edit.deleted === "Backspace") from--;
      else to++;
      if (from < 0 || to > before.length || !isSingleStep(before[from])) return null;
    }
    typed = before.slice(0, from) + before.slice(to);
    caret = from;
    const across = deletionAcrossAdded(before, typed, edit.deleted, kept);
    if (across) ({ text: typed, caret } = across);
  }
  const shown = format.shown(typed, before);
  const at = caret < typed.length ? caretAfterFormat(typed, caret, shown, kept) : shown.length;
  // Shown as it is typed: the browser's own edit is the one.
  if (shown === typed && at === caret) return null;
  let head = 0;
  const most = Math.min(before.length, shown.length);
  while (head < most && before[head] === shown[head]) head++;
  let tail = 0;
  while (tail < most - head && before[before.length - 1 - tail] === shown[shown.length - 1 - tail]) tail++;
  return { from: head, to: before.length - tail, text: shown.slice(head, shown.length - tail), caret: at };
}

/** How a formatted field turns the text as typed into the text it shows. */
export interface FieldFormat {
  /** The text shown for `typed` (the field's text after the key); `before` is what it showed. */
  shown: (typed: string, before: string) => string;
  /** The characters the formatting keeps, the others it adds or drops; every one when absent. */
  kept?: (character: string) => boolean;
}

/** The input's own element on the web, where the caret can be read and placed. */
type CaretNode = { selectionStart: number | null; setSelectionRange: (start: number, end: number) => void };

function caretNode(input: TextInput | null): CaretNode | null {
  const node = input as unknown as Partial<CaretNode> | null;
  return node && typeof node.setSelectionRange === "function" ? (node as CaretNode) : null;
}

type EditingEvent = "beforeinput" | "input" | "compositionend";

/** The input element a key lands in on the web, as editing events reach it. */
type EditedNode = CaretNode & {
  value: string;
  selectionEnd: number | null;
  addEventListener: (type: EditingEvent, listener: (event: InputEvent) => void) => void;
  removeEventListener: (type: EditingEvent, listener: (event: InputEvent) => void) => void;
  dispatchEvent: (event: Event) => boolean;
};

function editedNode(input: TextInput | null): EditedNode | null {
  const node = input as unknown as Partial<EditedNode> | null;
  return node && typeof node.addEventListener === "function" && typeof node.value === "string"
    ? (node as EditedNode)
    : null;
}

/**
 * Makes `edit` in the focused `node` as the page's editor makes a typed key (undo and all), and
 * answers whether it could. A text set on a focused input from a script costs WebKit a drawing of
 * the whole window, 10 to 20 ms a key; an edit made by the editor draws the field alone.
 */
function editAsEditor(node: EditedNode, edit: ShownEdit): boolean {
  if (typeof document === "undefined" || typeof document.execCommand !== "function") return false;
  const start = node.selectionStart;
  const end = node.selectionEnd;
  if (start !== edit.from || end !== edit.to) node.setSelectionRange(edit.from, edit.to);
  let done = false;
  try {
    done =
      edit.text === ""
        ? document.execCommand("delete")
        : document.execCommand("insertText", false, edit.text);
  } catch {
    done = false;
  }
  if (!done) {
    if (start !== null && end !== null) node.setSelectionRange(start, end);
    return false;
  }
  if (node.selectionStart !== edit.caret || node.selectionEnd !== edit.caret) {
    node.setSelectionRange(edit.caret, edit.caret);
  }
  return true;
}

/** The key edit an editing event makes, when it is one this module can make itself. */
function keyEditOf(event: InputEvent): KeyEdit | null {
  if (event.isComposing) return null;
  if (event.inputType === "insertText" && event.data) return { typed: event.data };
  if (event.inputType === "deleteContentBackward") return { deleted: "Backspace" };
  if (event.inputType === "deleteContentForward") return { deleted: "Delete" };
  return null;
}

/**
 * A composition's preedit (the "^" of a dead key, a compose sequence's keys so far) is shown by the
 * page's editor, but it is not the field's text: it is not handed to the app, which would draw the
 * form and format the text for each of those keys. The key that ends a composed letter (a dead
 * key's letter, a compose sequence's last key) first takes the preedit away, then puts the letter
 * in its place, in the same task: the text between the two, without the letter, is not handed on
 * either, and the letter is. Once the key's task is over, a text left so (a composition given up,
 * a preedit kept as it was when the composition ended) is handed on as any change is. Answers what
 * stops the watch.
 */
function watchPreeditTaken(node: EditedNode): () => void {
  let due: ReturnType<typeof setTimeout> | null = null;
  // A preedit's change was kept from the app since the last text handed on.
  let withheld = false;
  const settle = () => {
    if (due === null) return;
    clearTimeout(due);
    due = null;
  };
  const handOnLater = () => {
    settle();
    due = setTimeout(() => {
      due = null;
      withheld = false;
      node.dispatchEvent(new Event("input", { bubbles: true }));
    }, 0);
  };
  const input = (event: InputEvent) => {
    const preedit = event.inputType === "insertCompositionText" && event.isComposing;
    if (!preedit && event.inputType !== "deleteCompositionText") {
      withheld = false;
      settle();
      return;
    }
    // The field's own listener, at the input: the page's handlers, React's among them, listen
    // further up and never see it.
    event.stopPropagation();
    withheld = true;
    if (preedit) settle();
    else handOnLater();
  };
  const ended = () => {
    if (withheld && due === null) handOnLater();
  };
  node.addEventListener("input", input);
  node.addEventListener("compositionend", ended);
  return () => {
    settle();
    node.removeEventListener("input", input);
    node.removeEventListener("compositionend", ended);
  };
}

/**
 * Whether the deletion `event` is about to make leaves `node` with no text at all. An e-mail input
 * tells no caret: its deletions stay the editor's.
 */
function deletionEmpties(node: EditedNode, event: InputEvent): boolean {
  if (event.isComposing || !event.inputType.startsWith("delete")) return false;
  const { value, selectionStart: start, selectionEnd: end } = node;
  if (value === "" || start === null || end === null) return false;
  if (start !== end) return start === 0 && end === value.length;
  if (value.length !== 1) return false;
  return (
    (event.inputType === "deleteContentBackward" && start === 1) ||
    (event.inputType === "deleteContentForward" && start === 0)
  );
}

/**
 * A key that deletes the whole text (Backspace, Delete, a select-all and a deletion) empties the
 * field from here, as the form empties it, in place of the page's editor: what the editor leaves in
 * a field it has emptied makes WebKit draw the whole window for the next key typed there, 15 to 100
 * ms. The field's change is told as the editor's would be. Answers what stops the watch.
 */
function watchEmptied(node: EditedNode): () => void {
  const beforeInput = (event: InputEvent) => {
    // The element's own setter (an input's or a text area's): React sees the change at the input
    // event, as a typed one.
    const setValue = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(node), "value")?.set;
    if (!setValue || !deletionEmpties(node, event)) return;
    event.preventDefault();
    setValue.call(node, "");
    node.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: event.inputType }));
  };
  node.addEventListener("beforeinput", beforeInput);
  return () => node.removeEventListener("beforeinput", beforeInput);
}

function placeCaret(input: TextInput | null, at: number): void {
  const node = caretNode(input);
  if (node && typeof document !== "undefined" && document.activeElement === (node as unknown)) {
    node.setSelectionRange(at, at);
  }
}

/**
 * The props that make an input a formatted field: pass them to the input with the shown `value`;
 * `onChangeText` gets the formatted text, and after the next drawing the caret is put back.
 *
 * The input's text may also be left to the page (the input given `value` only as its first text):
 * a typed key is then the editor's alone and nothing is written back, and the text is made `value`
 * here whenever the two differ (a field emptied after a send, a value the form sets, a key the form
 * refuses). With no format, the text is handed on as typed; with no `value`, the input keeps what
 * is typed. With a `source`, the text is the source's: each change is set there (then handed to
 * `onChangeText`), and a text the source is given is shown, with nothing drawn by React. While a
 * letter is being composed, a formatted field hands nothing on: the preedit is shown as the input
 * method makes it, and the text the composition ends with is formatted then.
 */
export function useFormattedInput(
  format: FieldFormat | null,
  value: string | undefined,
  onChangeText: ((text: string) => void) | undefined,
  onKeyPress?: (event: NativeSyntheticEvent<TextInputKeyPressEventData>) => void,
  source?: DraftText,
) {
  const ref = useRef<TextInput | null>(null);
  const pending = useRef<number | null>(null);
  const lastKey = useRef<string | null>(null);
  // True while an edit made here is in the editor's hands; the text it leaves, until its change.
  const editing = useRef(false);
  const madeHere = useRef<string | null>(null);
  const latest = useRef({ format, value, source, onChangeText, onKeyPress });
  latest.current = { format, value, source, onChangeText, onKeyPress };
  // The text the field shows now: its source's, else its `value` (none: the input's own).
  const textNow = useCallback(() => {
    const { source: from, value: given } = latest.current;
    return from ? from.get() : given;
  }, []);
  const handOn = useCallback((text: string) => {
    latest.current.source?.set(text);
    latest.current.onChangeText?.(text);
  }, []);

  const handleKeyPress = useCallback((event: NativeSyntheticEvent<TextInputKeyPressEventData>) => {
    lastKey.current = event.nativeEvent.key;
    latest.current.onKeyPress?.(event);
  }, []);

  // The input shows `value`: a text the form keeps is not the one typed (refused, reformatted),
  // or the form set another one.
  const showValue = useCallback(() => {
    const node = editedNode(ref.current);
    const shown = textNow();
    if (node && shown !== undefined && node.value !== shown) node.value = shown;
  }, [textNow]);

  const handleChange = useCallback(
    (typedText: string) => {
      const { format: f } = latest.current;
      const before = textNow() ?? "";
      // Once the form has answered the change (a key's answer is drawn at once), the input shows
      // the form's text.
      queueMicrotask(showValue);
      if (!f) {
        handOn(typedText);
        return;
      }
      if (madeHere.current !== null && typedText === madeHere.current) {
        // Made by the editor as the format showed it (the format was asked then, once: a pasted
        // number's country is read from what was pasted), the caret already in its place. Its change
        // may come during the edit or after it, as the browser dispatches it.
        madeHere.current = null;
        lastKey.current = null;
        handOn(typedText);
        return;
      }
      madeHere.current = null;
      const kept = f.kept ?? everyCharacter;
      const key = lastKey.current;
      lastKey.current = null;
      const node = caretNode(ref.current);
      let typed = typedText;
      let caret = typeof node?.selectionStart === "number" ? node.selectionStart : typed.length;
      if (key === "Backspace" || key === "Delete") {
        const across = deletionAcrossAdded(before, typed, key, kept);
        if (across) ({ text: typed, caret } = across);
      }
      const shown = f.shown(typed, before);
      // Typing at the end needs nothing: a replaced text leaves the caret there anyway.
      const at = caret < typed.length ? caretAfterFormat(typed, caret, shown, kept) : null;
      if (latest.current.source) {
        // A draft's text is shown here and now, nothing drawn: the caret is placed after it.
        handOn(shown);
        showValue();
        if (at !== null) placeCaret(ref.current, at);
        return;
      }
      pending.current = at;
      handOn(shown);
      // A text the formatting gives back unchanged is not drawn again: the input gets its old text
      // back right after this handler, with the caret at its end, so the caret is placed after that.
      if (at !== null)
        queueMicrotask(() => {
          if (pending.current === at) pending.current = null;
          placeCaret(ref.current, at);
        });
    },
    [showValue, textNow, handOn],
  );

  // A typed key or a deletion is made as the format shows it, by the page's editor: the field's
  // text is changed in place, never replaced, and the change it reports is already formatted.
  // Anything else (a paste, a composition, a word deleted) the browser makes, and `handleChange`
  // formats it.
  useLayoutEffect(() => {
    const node = editedNode(ref.current);
    if (!node) return;
    const beforeInput = (event: InputEvent) => {
      if (editing.current || event.defaultPrevented) return;
      const edit = keyEditOf(event);
      const { format: f } = latest.current;
      // A field with no format, or an edit that is not a key's (a composition's among them), is
      // the browser's: nothing of the field is read for it.
      if (!f || !edit) return;
      const before = textNow() ?? "";
      const start = node.selectionStart;
      const end = node.selectionEnd;
      if (node.value !== before || start === null || end === null) return;
      const shown = editAsShown(before, start, end, edit, f);
      if (!shown) return;
      if (shown.from === shown.to && shown.text === "") {
        // The format refuses the key: nothing changes.
        event.preventDefault();
        if (start !== shown.caret || end !== shown.caret) node.setSelectionRange(shown.caret, shown.caret);
        return;
      }
      editing.current = true;
      madeHere.current = before.slice(0, shown.from) + shown.text + before.slice(shown.to);
      try {
        if (editAsEditor(node, shown)) event.preventDefault();
        else madeHere.current = null;
      } finally {
        editing.current = false;
      }
    };
    // First: a deletion of the whole text is made there, whatever the format.
    const stopEmptying = watchEmptied(node);
    node.addEventListener("beforeinput", beforeInput);
    const stopWatching = watchPreeditTaken(node);
    return () => {
      node.removeEventListener("beforeinput", beforeInput);
      stopWatching();
      stopEmptying();
    };
  }, [textNow]);

  useLayoutEffect(showValue);
  useLayoutEffect(() => source?.subscribe(showValue), [source, showValue]);

  useLayoutEffect(() => {
    const at = pending.current;
    if (at === null) return;
    pending.current = null;
    placeCaret(ref.current, at);
  });

  return { ref, onChangeText: handleChange, onKeyPress: handleKeyPress };
}
