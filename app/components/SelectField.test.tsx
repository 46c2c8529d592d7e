import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { SelectField } from "./SelectField";

const options = [
  { value: "c1", label: "Crêpes salées" },
  { value: "c2", label: "Boissons" },
];

describe("select field", () => {
  it("shows the chosen label, else the value itself, else the placeholder", () => {
    const { rerender } = render(
      <SelectField label="Catégorie" value="c2" options={options} onSelect={() => {}} />,
    );
    expect(screen.getByLabelText("Catégorie").textContent).toContain("Boissons");
    rerender(<SelectField label="Catégorie" value="gone" options={options} onSelect={() => {}} />);
    expect(screen.getByLabelText("Catégorie").textContent).toContain("gone");
    rerender(
      <SelectField label="Catégorie" value="" placeholder="Choisir" options={options} onSelect={() => {}} />,
    );
    expect(screen.getByLabelText("Catégorie").textContent).toContain("Choisir");
  });

  it("filters by label, says when nothing matches, and shows every option again once reopened", () => {
    const onSelect = vi.fn();
    render(
      <SelectField
        label="Catégorie"
        value=""
        options={options}
        onSelect={onSelect}
        emptyMessage="Rien"
        clearable
      />,
    );
    fireEvent.click(screen.getByLabelText("Catégorie"));
    const search = screen.getByRole("textbox");
    fireEvent.change(search, { target: { value: "  BOIS " } });
    expect(screen.queryByText("Crêpes salées")).toBeNull();
    fireEvent.change(search, { target: { value: "zzz" } });
    expect(screen.getByText("Rien")).toBeTruthy();
    fireEvent.click(screen.getByLabelText("Fermer"));
    fireEvent.click(screen.getByRole("button", { name: "Catégorie" }));
    expect(screen.getByText("Crêpes salées")).toBeTruthy();
    fireEvent.click(screen.getByText("Boissons"));
    expect(onSelect).toHaveBeenLastCalledWith("c2");
  });
});
