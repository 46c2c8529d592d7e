import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { PhoneField } from "@/components/PhoneField";
import { TextField } from "@/components/TextField";
import { editPhone } from "@/models/phone";
import { tierText } from "@/screens/tables/tableEditorRules";
import { typedDateText } from "@/screens/tables/tablesRules";
import { type Draft, makeDraft } from "./formDraft";
import { caretAfterFormat, deletionAcrossAdded, editAsShown } from "./keptCaret";

const digit = (character: string) => /\d/.test(character);

function Phone({ draft = makeDraft({ phone: "+261341234567" }) }: { draft?: Draft<{ phone: string }> }) {
  return <PhoneField text={draft.text("phone")} testID="phone" />;
}

/** A plain field that records each text it hands the app. */
function Name({ changes }: { changes: string[] }) {
  const [value, setValue] = useState("Jér");
  return (
    <TextField
      testID="name"
      value={value}
      onChangeText={(text) => {
        changes.push(text);
        setValue(text);
      }}
    />
  );
}

describe("the caret of a reformatted field", () => {
  it.each([
    ["a digit typed inside a pair", "34 192 34 56 7", 5, "34 19 23 45 67", 5],
    ["a digit typed before a blank", "341 12", 3, "34 11 2", 4],
    ["a digit deleted inside", "34 2 34", 3, "34 23 4", 2],
    ["the caret at the start", "934", 1, "93 4", 1],
    ["nothing kept before the caret", " 34", 1, "34", 0],
    ["more digits than the field keeps", "1234", 4, "12", 2],
  ])("%s", (_case, typed, caret, shown, expected) => {
    expect(caretAfterFormat(typed, caret, shown, digit)).toBe(expected);
  });

  // A key or a deletion changes the field in place, as the format shows it: the stretch that
  // changes, what replaces it and where the caret goes (the field's text is never replaced, which
  // costs WebKit a drawing of the whole window).
  const pairs = {
    shown: (typed: string) =>
      editPhone("+261", "", typed)
        .slice(4)
        .replace(/(..)(?=.)/g, "$1 "),
    kept: digit,
  };
  const upper = { shown: (typed: string) => typed.toUpperCase() };
  it.each([
    [
      "a digit opening a pair types its blank",
      pairs,
      "34",
      [2, 2],
      { typed: "1" },
      { from: 2, to: 2, text: " 1", caret: 4 },
    ],
    ["a digit closing a pair is the browser's", pairs, "34 1", [4, 4], { typed: "2" }, null],
    [
      "a letter the phone refuses changes nothing",
      pairs,
      "34 1",
      [4, 4],
      { typed: "a" },
      { from: 4, to: 4, text: "", caret: 4 },
    ],
    [
      "a digit inside the pairs moves the blanks after it",
      pairs,
      "34 12",
      [1, 1],
      { typed: "9" },
      { from: 1, to: 4, text: "9 41 ", caret: 2 },
    ],
    [
      "Backspace leaving a pair alone takes its blank",
      pairs,
      "34 1",
      [4, 4],
      { deleted: "Backspace" },
      { from: 2, to: 4, text: "", caret: 2 },
    ],
    [
      "Backspace after a blank takes the digit before it",
      pairs,
      "34 12",
      [3, 3],
      { deleted: "Backspace" },
      { from: 1, to: 4, text: "1 ", caret: 1 },
    ],
    [
      "Delete before a blank takes the digit after it",
      pairs,
      "34 12",
      [2, 2],
      { deleted: "Delete" },
      { from: 3, to: 4, text: "", caret: 2 },
    ],
    ["Backspace at the start is the browser's", pairs, "34", [0, 0], { deleted: "Backspace" }, null],
    [
      "a lower-case letter of a code types its capital",
      upper,
      "KR-",
      [3, 3],
      { typed: "a" },
      { from: 3, to: 3, text: "A", caret: 4 },
    ],
    [
      "a selection typed over",
      upper,
      "KR-XY",
      [3, 5],
      { typed: "d" },
      { from: 3, to: 5, text: "D", caret: 4 },
    ],
    ["a letter deleted from a code is the browser's", upper, "KR-D", [4, 4], { deleted: "Backspace" }, null],
    [
      "an accented letter is left to the browser to delete",
      upper,
      "KRÉ",
      [3, 3],
      { deleted: "Backspace" },
      null,
    ],
  ] as const)("%s", (_case, format, before, [start, end], edit, expected) => {
    expect(editAsShown(before, start, end, edit, format)).toEqual(expected);
  });

  it("an upper-cased code keeps the caret where the letter was typed", () => {
    expect(caretAfterFormat("KR-aDEMO", 4, "KR-ADEMO", () => true)).toBe(4);
  });

  it.each([
    [
      "Backspace after a blank takes the digit before it",
      "34 12",
      "3412",
      "Backspace",
      { text: "312", caret: 1 },
    ],
    ["Delete before a blank takes the digit after it", "34 12", "3412", "Delete", { text: "342", caret: 2 }],
    ["Delete at the end of a blank-free text is left alone", "34", "3", "Delete", null],
    ["a digit deleted is left to the format", "34 12", "34 2", "Backspace", null],
    [
      "Delete before a date's slash takes the month's first digit",
      "24/12",
      "2412",
      "Delete",
      { text: "242", caret: 2 },
    ],
  ] as const)("%s", (_case, before, typed, key, expected) => {
    expect(deletionAcrossAdded(before, typed, key, digit)).toEqual(expected);
  });

  it.each([
    ["a separator typed inside the price is dropped", "15,000", "15000"],
    ["leading zeros go", "0050", "50"],
    ["nothing left shows 0", "", "0"],
    ["22 digits show as typed", "1234567890123456789012", "1234567890123456789012"],
  ])("a tier field: %s", (_case, typed, shown) => {
    expect(tierText(typed)).toBe(shown);
  });

  it.each([
    ["day and month", "2412", "24/12"],
    ["a whole date", "24122026", "24/12/2026"],
    ["a two-digit year stays as typed", "241226", "24/12/26"],
    ["slashes typed are kept where they go", "24/12/2026", "24/12/2026"],
    ["no more than eight digits", "241220261", "24/12/2026"],
  ])("the reservation date typed day first: %s", (_case, typed, shown) => {
    expect(typedDateText(typed)).toBe(shown);
  });

  it.each([
    ["a whole number pasted with its + chooses its country", "+261", "", "+33 6 12 34 56 78", "+33612345678"],
    [
      "a + typed before the digits only goes",
      "+261341234567",
      "34 12 34 56 7",
      "+34 12 34 56 7",
      "+261341234567",
    ],
    [
      "a number pasted with a code the table lacks keeps the country",
      "+261",
      "",
      "+999 12 34 56",
      "+261999123456",
    ],
  ])("the phone field: %s", (_case, value, before, typed, next) => {
    expect(editPhone(value, before, typed)).toBe(next);
  });

  it("the phone field puts the caret back after a digit typed in the middle", () => {
    render(<Phone />);
    const input = screen.getByTestId("phone") as HTMLInputElement;
    expect(input.value).toBe("34 12 34 56 7");
    input.focus();
    // "9" typed after "34 1": the field holds "34 192 34 56 7" with the caret after the "9".
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
    setValue?.call(input, "34 192 34 56 7");
    input.setSelectionRange(5, 5);
    fireEvent.input(input);
    expect(input.value).toBe("34 19 23 45 67");
    expect([input.selectionStart, input.selectionEnd]).toEqual([5, 5]);
  });

  it.each([
    // "34 12 34 56 7" with the caret before the blank after "34": Delete takes the "1"
    ["Delete", 2, "34 23 45 67", 2],
    // the caret after that blank: Backspace takes the "4"
    ["Backspace", 3, "31 23 45 67", 1],
  ])("%s at a blank of the phone field deletes the digit beyond it", async (key, caret, shown, after) => {
    render(<Phone />);
    const input = screen.getByTestId("phone") as HTMLInputElement;
    input.focus();
    input.setSelectionRange(caret, caret);
    fireEvent.keyDown(input, { key });
    // the browser's own edit: the blank goes, the caret where it was
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
    setValue?.call(input, "3412 34 56 7");
    input.setSelectionRange(2, 2);
    fireEvent.input(input);
    expect(input.value).toBe(shown);
    await Promise.resolve();
    expect(input.selectionStart).toBe(after);
  });
});

// A composition's preedit is the editor's, not the field's text: the app is handed none of it. The
// key that ends a composed letter takes the preedit away and puts the letter in its place, in one
// task: the field hands the app the letter, never the text without it in between.
describe("a letter made with a dead key or the compose key", () => {
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  // The browser's edit of the field, then its input event; or the composition's end.
  const edit = (input: HTMLInputElement, value: string, inputType: string) => {
    if (inputType === "compositionend") {
      fireEvent.compositionEnd(input, { data: value });
      return;
    }
    setValue?.call(input, value);
    fireEvent.input(input, { inputType, isComposing: true });
  };
  const afterTheKey = () => new Promise((resolve) => setTimeout(resolve, 0));
  const microtasksDone = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
  };

  it.each([
    [
      "a dead key's letter in the preedit's place",
      [
        ["Jér^", "insertCompositionText"],
        ["Jér", "deleteCompositionText"],
        ["Jérô", "insertFromComposition"],
        ["ô", "compositionend"],
      ],
      ["Jérô"],
      "Jérô",
    ],
    [
      "a compose sequence's letter",
      [
        ["Jér·", "insertCompositionText"],
        ["Jér·^", "insertCompositionText"],
        ["Jér", "deleteCompositionText"],
        ["Jérô", "insertFromComposition"],
        ["ô", "compositionend"],
      ],
      ["Jérô"],
      "Jérô",
    ],
    [
      "a composition given up: the text it leaves, once the key is over",
      [
        ["Jér^", "insertCompositionText"],
        ["Jér", "deleteCompositionText"],
        ["", "compositionend"],
      ],
      [],
      "Jér",
    ],
    [
      "a preedit kept as the composition ends (the field left): the text it leaves",
      [
        ["Jér^", "insertCompositionText"],
        ["^", "compositionend"],
      ],
      ["Jér^"],
      "Jér^",
    ],
  ])("%s", async (_case, edits, handed, shown) => {
    const changes: string[] = [];
    render(<Name changes={changes} />);
    const input = screen.getByTestId("name") as HTMLInputElement;
    input.focus();
    for (const [value, inputType] of edits) {
      edit(input, value as string, inputType as string);
      // The browser runs what each event's handlers queued before it dispatches the next one.
      await microtasksDone();
    }
    await afterTheKey();
    expect(changes).toEqual(handed);
    expect(input.value).toBe(shown);
  });

  it("a formatted field leaves a preedit as the editor shows it, not reformatted", async () => {
    render(<Phone />);
    const input = screen.getByTestId("phone") as HTMLInputElement;
    input.focus();
    edit(input, "34 12 34 56 7^", "insertCompositionText");
    await microtasksDone();
    await afterTheKey();
    expect(input.value).toBe("34 12 34 56 7^");
  });
});

// A formatted field leaves a preedit to the input method, then formats the letter it ends with.
describe("a letter composed in a formatted field", () => {
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set;
  const edit = (input: HTMLInputElement, value: string, inputType: string) => {
    setValue?.call(input, value);
    fireEvent.input(input, { inputType, isComposing: true });
  };
  const settled = async () => {
    for (let i = 0; i < 5; i++) await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
  };

  it.each([
    ["a dead ^ then e: the letter is refused", "34 12ê", "insertFromComposition", "ê"],
    ["a dead ^ given up", "34 12", "deleteCompositionText", ""],
  ])("%s, nothing stray left and the next digit typed after it", async (_case, ended, inputType, letter) => {
    const draft = makeDraft({ phone: "+2613412" });
    render(<Phone draft={draft} />);
    const input = screen.getByTestId("phone") as HTMLInputElement;
    input.focus();
    input.setSelectionRange(5, 5);
    fireEvent.compositionStart(input);
    edit(input, "34 12^", "insertCompositionText");
    await settled();
    // the preedit stays the input method's while the letter is made
    expect([input.value, draft.get().phone]).toEqual(["34 12^", "+2613412"]);

    edit(input, ended, inputType);
    fireEvent.compositionEnd(input, { data: letter });
    await settled();
    expect([input.value, draft.get().phone, input.selectionStart]).toEqual(["34 12", "+2613412", 5]);

    setValue?.call(input, "34 125");
    input.setSelectionRange(6, 6);
    fireEvent.input(input, { inputType: "insertText", data: "5" });
    expect([input.value, draft.get().phone]).toEqual(["34 12 5", "+26134125"]);
  });
});

// A deletion that leaves a field with no text is made by the field, not by the page's editor
// (what the editor leaves there costs WebKit a drawing of the whole window at the next key): the
// browser's edit is refused and the field is emptied, its change told as a typed one.
describe("a deletion that empties the field", () => {
  const deletion = (input: HTMLInputElement, inputType: string) => {
    const event = new InputEvent("beforeinput", { inputType, bubbles: true, cancelable: true });
    input.dispatchEvent(event);
    return event.defaultPrevented;
  };

  it.each([
    ["the whole text selected, then Backspace", "Jér", 0, 3, "deleteContentBackward", true],
    ["the whole text selected, then Delete", "Jér", 0, 3, "deleteContentForward", true],
    ["Backspace after the only letter", "J", 1, 1, "deleteContentBackward", true],
    ["Delete before the only letter", "J", 0, 0, "deleteContentForward", true],
    ["part of the text selected", "Jér", 1, 3, "deleteContentBackward", false],
    ["Backspace inside the text", "Jér", 2, 2, "deleteContentBackward", false],
    ["Backspace before the only letter", "J", 0, 0, "deleteContentBackward", false],
    ["a letter typed over the whole text", "Jér", 0, 3, "insertText", false],
  ])("%s", (_case, text, start, end, inputType, emptied) => {
    const changes: string[] = [];
    render(<Name changes={changes} />);
    const input = screen.getByTestId("name") as HTMLInputElement;
    fireEvent.change(input, { target: { value: text } });
    changes.length = 0;
    input.focus();
    input.setSelectionRange(start, end);
    // Emptied by the field: the browser's edit refused, one empty change told. Else the browser's.
    expect(deletion(input, inputType)).toBe(emptied);
    expect([input.value, changes]).toEqual(emptied ? ["", [""]] : [text, []]);
  });

  it("an e-mail field is a text input, so it is emptied the same way", () => {
    const changes: string[] = [];
    render(
      <TextField
        testID="email"
        keyboardType="email-address"
        defaultValue="a@b.mg"
        onChangeText={(t) => changes.push(t)}
      />,
    );
    const input = screen.getByTestId("email") as HTMLInputElement;
    expect(input.type).toBe("text");
    input.focus();
    input.setSelectionRange(0, input.value.length);
    expect(deletion(input, "deleteContentBackward")).toBe(true);
    expect([input.value, changes]).toEqual(["", [""]]);
  });

  it("the phone field emptied so hands its draft no digit", () => {
    const draft = makeDraft({ phone: "+2613412" });
    render(<Phone draft={draft} />);
    const input = screen.getByTestId("phone") as HTMLInputElement;
    input.focus();
    input.setSelectionRange(0, input.value.length);
    expect(deletion(input, "deleteContentBackward")).toBe(true);
    expect([input.value, draft.get().phone]).toEqual(["", "+261"]);
  });
});
