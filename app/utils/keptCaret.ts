/**
 * A field that shows its text reformatted (digits by pairs, letters upper-cased, a date's slashes)
 * gets its text replaced after every key, and a replaced text puts the caret at its end. The one
 * mechanism here keeps the caret where the person was typing, so the next key lands next to the
 * last one, and makes Delete and Backspace at a character the formatting adds (a blank, a slash)
 * delete the typed character beyond it.
 */
import { useCallback, useLayoutEffect, useRef } from "react";
import type { NativeSyntheticEvent, TextInput, TextInputKeyPressEventData } from "react-native";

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

const everyCharacter = () => true;

function placeCaret(input: TextInput | null, at: number): void {
  const node = caretNode(input);
  if (node && typeof document !== "undefined" && document.activeElement === (node as unknown)) {
    node.setSelectionRange(at, at);
  }
}

/**
 * The props that make an input a formatted field: pass them to the input with the shown `value`;
 * `onChangeText` gets the formatted text, and after the next drawing the caret is put back.
 */
export function useFormattedInput(
  format: FieldFormat,
  value: string,
  onChangeText: ((text: string) => void) | undefined,
  onKeyPress?: (event: NativeSyntheticEvent<TextInputKeyPressEventData>) => void,
) {
  const ref = useRef<TextInput | null>(null);
  const pending = useRef<number | null>(null);
  const lastKey = useRef<string | null>(null);
  const latest = useRef({ format, value, onChangeText, onKeyPress });
  latest.current = { format, value, onChangeText, onKeyPress };

  const handleKeyPress = useCallback((event: NativeSyntheticEvent<TextInputKeyPressEventData>) => {
    lastKey.current = event.nativeEvent.key;
    latest.current.onKeyPress?.(event);
  }, []);

  const handleChange = useCallback((typedText: string) => {
    const { format: f, value: before, onChangeText: change } = latest.current;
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
    pending.current = at;
    change?.(shown);
    // A text the formatting gives back unchanged is not drawn again: the input gets its old text
    // back right after this handler, with the caret at its end, so the caret is placed after that.
    if (at !== null) queueMicrotask(() => placeCaret(ref.current, at));
  }, []);

  useLayoutEffect(() => {
    const at = pending.current;
    if (at === null) return;
    pending.current = null;
    placeCaret(ref.current, at);
  });

  return { ref, onChangeText: handleChange, onKeyPress: handleKeyPress };
}
