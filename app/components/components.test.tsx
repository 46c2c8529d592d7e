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

/** A field whose form keeps, of each text typed, what `kept` answers. */
function KeptForm(props: { kept: (typed: string, before: string) => string }) {
  const [value, setValue] = useState("Ros");
  return (
    <TextField
      label="Nom"
      value={value}
      onChangeText={(text) => setValue((before) => props.kept(text, before))}
    />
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
    // Neither its label nor its input is drawn again: the input's text is the page's own.
    expect(drawn.has("Text")).toBe(false);
    expect(drawn.has("TextInput")).toBe(false);
    expect((screen.getByLabelText("Nom") as HTMLInputElement).value).toBe("R");
  });

  it("a key writes nothing back into the input's element", async () => {
    render(<Form />);
    const input = screen.getByLabelText("Nom") as HTMLInputElement;
    const written: string[] = [];
    const watch = new MutationObserver((changes) => {
      for (const change of changes) written.push(change.attributeName ?? "");
    });
    watch.observe(input, { attributes: true, attributeFilter: ["value", "style", "class", "placeholder"] });
    fireEvent.change(input, { target: { value: "R" } });
    fireEvent.change(input, { target: { value: "Ro" } });
    await Promise.resolve();
    watch.disconnect();
    expect(written).toEqual([]);
    expect(input.value).toBe("Ro");
  });

  // The input shows the form's text whenever the form keeps another one than was typed.
  it.each([
    { name: "the form empties it", typed: "Rose", kept: () => "", shown: "" },
    {
      name: "the form refuses the key",
      typed: "Rose!",
      kept: (_typed: string, before: string) => before,
      shown: "Ros",
    },
    {
      name: "the form keeps it in capitals",
      typed: "rose",
      kept: (typed: string) => typed.toUpperCase(),
      shown: "ROSE",
    },
  ])("$name", async ({ typed, kept, shown }) => {
    render(<KeptForm kept={kept} />);
    const input = screen.getByLabelText("Nom") as HTMLInputElement;
    expect(input.value).toBe("Ros");
    fireEvent.change(input, { target: { value: typed } });
    await Promise.resolve();
    expect(input.value).toBe(shown);
  });

  it("shows a text the form sets while it is not typed in", () => {
    const { rerender } = render(<TextField label="Nom" value="Rose" onChangeText={() => {}} />);
    const input = screen.getByLabelText("Nom") as HTMLInputElement;
    expect(input.value).toBe("Rose");
    rerender(<TextField label="Nom" value="" onChangeText={() => {}} />);
    expect(input.value).toBe("");
    rerender(<TextField label="Nom" value="Lys" onChangeText={() => {}} />);
    expect(input.value).toBe("Lys");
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
