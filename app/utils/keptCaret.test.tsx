import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { PhoneField } from "@/components/PhoneField";
import { caretAfterFormat } from "./keptCaret";

const digit = (character: string) => /\d/.test(character);

function Phone() {
  const [value, setValue] = useState("+261341234567");
  return <PhoneField value={value} onChangePhone={setValue} testID="phone" />;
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

  it("an upper-cased code keeps the caret where the letter was typed", () => {
    expect(caretAfterFormat("KR-aDEMO", 4, "KR-ADEMO", () => true)).toBe(4);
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
});
