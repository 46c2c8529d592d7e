/**
 * A field that shows its text reformatted (digits by pairs, letters upper-cased) gets its text
 * replaced after every key, and a replaced text puts the caret at its end. These keep the caret
 * where the person was typing, so the next key lands next to the last one.
 */
import { useCallback, useLayoutEffect, useRef } from "react";
import type { TextInput } from "react-native";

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
  if (before === 0) return 0;
  let seen = 0;
  for (let index = 0; index < shown.length; index++) {
    if (kept(shown[index] as string) && ++seen === before) return index + 1;
  }
  return shown.length;
}

/** The input's own element on the web, where the caret can be read and placed. */
type CaretNode = { selectionStart: number | null; setSelectionRange: (start: number, end: number) => void };

function caretNode(input: TextInput | null): CaretNode | null {
  const node = input as unknown as Partial<CaretNode> | null;
  return node && typeof node.setSelectionRange === "function" ? (node as CaretNode) : null;
}

/**
 * For a formatted field: pass `ref` to its input and call `typed` in its change handler with the
 * text the field held and the text it will show; after the next drawing the caret is put back.
 */
export function useKeptCaret(kept: (character: string) => boolean = () => true) {
  const ref = useRef<TextInput | null>(null);
  const pending = useRef<number | null>(null);
  const keptRef = useRef(kept);
  keptRef.current = kept;

  const typed = useCallback((text: string, shown: string) => {
    const node = caretNode(ref.current);
    const caret = node?.selectionStart;
    // Typing at the end needs nothing: a replaced text leaves the caret there anyway.
    pending.current =
      typeof caret === "number" && caret < text.length
        ? caretAfterFormat(text, caret, shown, keptRef.current)
        : null;
  }, []);

  useLayoutEffect(() => {
    const at = pending.current;
    if (at === null) return;
    pending.current = null;
    const node = caretNode(ref.current);
    if (node && typeof document !== "undefined" && document.activeElement === (node as unknown)) {
      node.setSelectionRange(at, at);
    }
  });

  return { ref, typed };
}
