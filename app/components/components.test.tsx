import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";
import { initI18n } from "@/i18n/i18n";
import { drawnDuring } from "@/test/drawnComponents";
import { Button } from "./Button";
import { TextField } from "./TextField";

beforeAll(async () => {
  await initI18n();
});

describe("Button", () => {
  it("presses when enabled; a disabled one takes no press and says so", () => {
    const onPress = vi.fn();
    const { rerender } = render(<Button text="Valider" onPress={onPress} />);
    fireEvent.click(screen.getByRole("button"));
    expect(onPress).toHaveBeenCalledTimes(1);
    rerender(<Button text="Valider" onPress={onPress} disabled />);
    fireEvent.click(screen.getByRole("button"));
    expect(onPress).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("button").getAttribute("aria-disabled")).toBe("true");
  });
});

/** Two fields, each handed its own value and a setter made once. */
function Form() {
  const [name, setName] = useState("");
  const [note, setNote] = useState("");
  return (
    <>
      <TextField label="Nom" value={name} onChangeText={setName} />
      <TextField label="Note" value={note} onChangeText={setNote} />
    </>
  );
}

describe("TextField", () => {
  it("shows translated label and placeholder, and the helper in the error colour", () => {
    render(
      <TextField labelTx="auth:email" placeholderTx="auth:password" helper="Obligatoire" status="error" />,
    );
    expect(screen.getByText("Email")).toBeTruthy();
    expect(screen.getByPlaceholderText("Password")).toBeTruthy();
    expect(getComputedStyle(screen.getByText("Obligatoire")).color).toBe("rgb(192, 52, 3)");
  });

  it("a key typed in one field of a form draws that field's input alone", () => {
    render(<Form />);
    const drawn = drawnDuring(() =>
      fireEvent.change(screen.getByLabelText("Nom"), { target: { value: "R" } }),
    );
    expect(drawn.get("Form")).toBe(1);
    expect(drawn.get("TextField")).toBe(1);
    // Its label is not drawn again either.
    expect(drawn.has("Text")).toBe(false);
    expect((screen.getByLabelText("Nom") as HTMLInputElement).value).toBe("R");
  });

  it.each([
    { name: "editable", props: {}, readOnly: false },
    { name: "not editable", props: { editable: false }, readOnly: true },
    { name: "disabled", props: { status: "disabled" as const }, readOnly: true },
  ])("is $name", ({ props, readOnly }) => {
    render(<TextField placeholder="Nom" {...props} />);
    expect(screen.getByPlaceholderText("Nom").hasAttribute("readonly")).toBe(readOnly);
  });
});
