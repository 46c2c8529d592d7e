import { act, fireEvent, render, screen } from "@testing-library/react";
import { Text } from "react-native";
import { describe, expect, it, vi } from "vitest";
import { TextField } from "@/components/TextField";
import { drawnDuring } from "@/test/drawnComponents";
import { type Draft, makeDraft, useDraft, useDraftValue } from "./formDraft";

interface Form {
  name: string;
  phone: string;
  points: number;
}
const EMPTY: Form = { name: "", phone: "+261", points: 1 };

describe("a form's draft", () => {
  it.each([
    { name: "a text typed", patch: { name: "R" }, form: 1, name_: 1, phone: 0 },
    { name: "the same text again", patch: { name: "" }, form: 0, name_: 0, phone: 0 },
    { name: "another text", patch: { phone: "+2613" }, form: 1, name_: 0, phone: 1 },
    { name: "a number", patch: { points: 2 }, form: 1, name_: 0, phone: 0 },
    { name: "the whole form emptied", patch: { ...EMPTY, name: "" }, form: 0, name_: 0, phone: 0 },
  ])("tells who follows it of $name", ({ patch, form, name_, phone }) => {
    const draft = makeDraft(EMPTY);
    const heard = { form: vi.fn(), name: vi.fn(), phone: vi.fn() };
    draft.subscribe(heard.form);
    draft.text("name").subscribe(heard.name);
    draft.text("phone").subscribe(heard.phone);
    draft.set(patch);
    expect([
      heard.form.mock.calls.length,
      heard.name.mock.calls.length,
      heard.phone.mock.calls.length,
    ]).toEqual([form, name_, phone]);
  });

  it("is a new form at each change, so a sent form is told from what was typed since", () => {
    const draft = makeDraft(EMPTY);
    const sent = draft.get();
    draft.text("name").set("R");
    expect(draft.get()).not.toBe(sent);
    expect(draft.get()).toEqual({ ...EMPTY, name: "R" });
    expect(draft.text("name")).toBe(draft.text("name"));
  });
});

let shared: Draft<Form> | null = null;

/** A form whose name is its draft's, and a part that shows whether a name is typed. */
function NameForm() {
  const draft = useDraft(EMPTY);
  shared = draft;
  return (
    <>
      <TextField label="Nom" text={draft.text("name")} />
      <Typed draft={draft} />
    </>
  );
}
function Typed(props: { draft: Draft<Form> }) {
  const typed = useDraftValue(props.draft, (form) => form.name !== "");
  return typed ? <Text>Nom saisi</Text> : null;
}

describe("a field typing in a draft", () => {
  it("draws nothing for a key, and its part only when what it shows changes", () => {
    render(<NameForm />);
    const input = screen.getByLabelText("Nom") as HTMLInputElement;
    const first = drawnDuring(() => fireEvent.change(input, { target: { value: "R" } }));
    expect(first.get("Typed")).toBe(1);
    expect(first.has("TextField")).toBe(false);
    const next = drawnDuring(() => fireEvent.change(input, { target: { value: "Ro" } }));
    expect([...next.keys()]).toEqual([]);
    expect(shared?.get().name).toBe("Ro");
    expect(screen.getByText("Nom saisi")).toBeTruthy();
  });

  it("shows a text the form sets (emptied after a send)", () => {
    render(<NameForm />);
    const input = screen.getByLabelText("Nom") as HTMLInputElement;
    fireEvent.change(input, { target: { value: "Rose" } });
    act(() => shared?.set(EMPTY));
    expect(input.value).toBe("");
    expect(screen.queryByText("Nom saisi")).toBeNull();
  });
});
