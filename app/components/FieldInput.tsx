import { memo, type Ref, useImperativeHandle, useRef, useState } from "react";
import { TextInput, type TextInputProps } from "react-native";
import type { DraftText } from "@/utils/formDraft";
import { type FieldFormat, useFormattedInput } from "@/utils/keptCaret";

/** The input's element, as a ref holds it (focus, blur, the caret). */
export type FieldInputNode = TextInput;

export interface FieldInputProps extends Omit<TextInputProps, "ref"> {
  ref?: Ref<FieldInputNode | null>;
  /**
   * A formatted field: `onChangeText` gets the text as the format shows it, and the caret stays
   * where the key went. The only way a field reformats what is typed.
   */
  format?: FieldFormat;
  /**
   * The form's text, kept outside React (`useDraft`), in place of `value`: a key sets it and draws
   * nothing at all; `onChangeText` is still told of each change.
   */
  text?: DraftText;
}

/**
 * The app's text input, in place of React Native's own wherever a text is typed: its props are
 * the same, and `value` is what it shows. Its text is the page's own: a typed key is made by the
 * page's editor, and React draws nothing of the input for it (neither its element nor its
 * attributes), which costs WebKit a style and layout pass over the field's parents at every key.
 * When the form holds another text than the one typed (a reset after a send, a key it refuses, a
 * format), the input is given that text.
 */
export const FieldInput = memo(function FieldInput(props: FieldInputProps) {
  const { format, value, defaultValue, onChangeText, onKeyPress, ref, text, keyboardType, ...inputProps } =
    props;
  const formatted = useFormattedInput(format ?? null, value, onChangeText, onKeyPress, text);
  const input = formatted.ref;
  useImperativeHandle(ref, () => input.current as TextInput, [input]);
  // An e-mail field is a plain text input: an input of type "email" tells no caret, which leaves
  // its deletions to the page's editor (a field the editor empties costs WebKit a drawing of the
  // whole window at the next key) and its caret unknown.
  const email = keyboardType === "email-address";
  // The text the input starts with; from then on `useFormattedInput` gives it the form's value.
  const [initialText] = useState(() => text?.get() ?? value ?? defaultValue);
  const handlers = useLatestHandlers(inputProps);
  return (
    <PageInput
      ref={input}
      {...inputProps}
      {...handlers}
      keyboardType={email ? undefined : keyboardType}
      defaultValue={initialText}
      onChangeText={formatted.onChangeText}
      onKeyPress={onKeyPress || format ? formatted.onKeyPress : undefined}
    />
  );
});

type Handler = (...args: never[]) => unknown;

/**
 * A handler of each one `props` has, the same from one drawing to the next, that calls the one it
 * has now: a form that makes its handlers again at each key (`onSubmitEditing={() => …}`) does
 * not draw the input again for them.
 */
function useLatestHandlers(props: object): Record<string, Handler> {
  const latest = useRef<Record<string, unknown>>({});
  const made = useRef<Record<string, Handler>>({});
  latest.current = props as Record<string, unknown>;
  const handlers: Record<string, Handler> = {};
  for (const [name, prop] of Object.entries(props)) {
    if (typeof prop !== "function") continue;
    made.current[name] ??= (...args) => (latest.current[name] as Handler | undefined)?.(...args);
    handlers[name] = made.current[name];
  }
  return handlers;
}

/** The same style: the same object, or lists of the same styles (a list made again at each key). */
function sameStyle(before: unknown, after: unknown): boolean {
  if (before === after) return true;
  if (!Array.isArray(before) || !Array.isArray(after) || before.length !== after.length) return false;
  return before.every((style, index) => sameStyle(style, after[index]));
}

function sameInputProps(before: Record<string, unknown>, after: Record<string, unknown>): boolean {
  const names = Object.keys(after);
  if (names.length !== Object.keys(before).length) return false;
  return names.every((name) =>
    name === "style" ? sameStyle(before.style, after.style) : Object.is(before[name], after[name]),
  );
}

// Drawn again only when a prop other than the text changes.
const PageInput = memo(TextInput, sameInputProps);
