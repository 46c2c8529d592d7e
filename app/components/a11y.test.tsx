import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { Pressable, Text, View } from "react-native";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { i18n, initI18n } from "@/i18n/i18n";
import { Alert, getCurrent } from "@/utils/Alert";
import { announce, announced } from "@/utils/liveRegion";
import { AlertHost, loadAlertDrawing } from "./AlertHost";
import { meterProps, tabListProps } from "./a11y";
import { Button } from "./Button";
import { Dialog } from "./Dialog";
import { Radio, RadioGroup } from "./RadioGroup";
import { SelectField } from "./SelectField";
import { TextField } from "./TextField";

beforeAll(async () => {
  await initI18n();
});

/** Two groups of radios side by side. */
function Two() {
  const [size, setSize] = useState("S");
  const [side, setSide] = useState("Sur place");
  return (
    <>
      <RadioGroup label="Taille">
        {["S", "M", "L"].map((v) => (
          <Radio key={v} chosen={v === size} onPress={() => setSize(v)}>
            <Text>{v}</Text>
          </Radio>
        ))}
      </RadioGroup>
      <RadioGroup label="Service">
        {["Sur place", "À emporter"].map((v) => (
          <Radio key={v} chosen={v === side} onPress={() => setSide(v)}>
            <Text>{v}</Text>
          </Radio>
        ))}
      </RadioGroup>
    </>
  );
}

describe("choices among buttons", () => {
  it.each([
    { kind: "radio" as const, role: "radio", attribute: "aria-checked" },
    { kind: "toggle" as const, role: "button", attribute: "aria-pressed" },
    { kind: "tab" as const, role: "tab", attribute: "aria-selected" },
  ])(
    "a $kind exposes its state as $attribute, never aria-selected on a button",
    ({ kind, role, attribute }) => {
      const buttons = (
        <>
          <Button text="Espèces" selected choice={kind} />
          <Button text="MVola" selected={false} choice={kind} />
        </>
      );
      render(
        kind === "tab" ? (
          <View {...tabListProps("Vues")}>{buttons}</View>
        ) : kind === "radio" ? (
          <RadioGroup label="Modes">{buttons}</RadioGroup>
        ) : (
          <RadioGroup label="Modes">
            <View>{buttons}</View>
          </RadioGroup>
        ),
      );
      const [on, off] = screen.getAllByRole(role);
      expect(on.getAttribute(attribute)).toBe("true");
      expect(off.getAttribute(attribute)).toBe("false");
      if (kind !== "tab") expect(on.hasAttribute("aria-selected")).toBe(false);
      expect(screen.getByRole(kind === "tab" ? "tablist" : "radiogroup").getAttribute("aria-label")).toBe(
        kind === "tab" ? "Vues" : "Modes",
      );
    },
  );

  it("a button that is no choice carries no choice state", () => {
    render(<Button text="Valider" />);
    const button = screen.getByRole("button");
    for (const name of ["aria-checked", "aria-pressed", "aria-selected"])
      expect(button.hasAttribute(name)).toBe(false);
  });

  it("a radio is pressed by Enter and by Space", () => {
    const onPress = vi.fn();
    render(
      <RadioGroup label="Mode">
        <Radio chosen={false} onPress={onPress}>
          <Text>Espèces</Text>
        </Radio>
      </RadioGroup>,
    );
    const radio = screen.getByRole("radio");
    for (const key of ["Enter", " "]) {
      fireEvent.keyDown(radio, { key });
      fireEvent.keyUp(radio, { key });
    }
    expect(onPress).toHaveBeenCalledTimes(2);
  });

  it("the arrow keys move the choice within its group, wrapping round, and never into another group", () => {
    render(<Two />);
    const radio = (name: string) => screen.getByRole("radio", { name });
    const checked = () =>
      screen.getAllByRole("radio").filter((r) => r.getAttribute("aria-checked") === "true");
    radio("S").focus();
    fireEvent.keyDown(radio("S"), { key: "ArrowRight" });
    expect(document.activeElement).toBe(radio("M"));
    fireEvent.keyDown(radio("M"), { key: "ArrowDown" });
    fireEvent.keyDown(radio("L"), { key: "ArrowRight" });
    expect(checked().map((r) => r.textContent)).toEqual(["S", "Sur place"]);
    fireEvent.keyDown(radio("S"), { key: "ArrowLeft" });
    expect(checked().map((r) => r.textContent)).toEqual(["L", "Sur place"]);
  });

  it("a radio drawn outside a group is a fault that shows at once", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Radio chosen onPress={() => {}} />)).toThrow(/hors d'un groupe/);
  });

  it.each([
    { now: 3, max: 10, shown: 3 },
    { now: 12, max: 10, shown: 10 },
    { now: -1, max: 10, shown: 0 },
  ])("a bar of $now over $max is named and reads $shown", ({ now, max, shown }) => {
    expect(meterProps("Achats", now, max, "texte")).toEqual({
      role: "progressbar",
      "aria-label": "Achats",
      "aria-valuemin": 0,
      "aria-valuemax": max,
      "aria-valuenow": shown,
      "aria-valuetext": "texte",
    });
  });
});

/** A page with a button that opens a sheet, whose own button raises an alert above it. */
function Page() {
  const [sheet, setSheet] = useState(false);
  const [alert, setAlert] = useState(false);
  return (
    <View>
      <Pressable accessibilityRole="button" onPress={() => setSheet(true)}>
        <Text>Encaisser</Text>
      </Pressable>
      {sheet ? (
        <Dialog transparent onRequestClose={() => setSheet(false)}>
          <Text accessibilityRole="header">Encaissement</Text>
          <Pressable accessibilityRole="button" onPress={() => setAlert(true)}>
            <Text>Valider</Text>
          </Pressable>
          <Pressable accessibilityRole="button" onPress={() => setSheet(false)}>
            <Text>Fermer</Text>
          </Pressable>
        </Dialog>
      ) : null}
      {alert ? (
        <Dialog transparent label="Erreur" onRequestClose={() => setAlert(false)}>
          <Pressable accessibilityRole="button" onPress={() => setAlert(false)}>
            <Text>OK</Text>
          </Pressable>
        </Dialog>
      ) : null}
    </View>
  );
}

/** A sheet that opens after an alert was raised (the sale confirmation after a refused gift). */
function Late(props: { open: boolean; onClose: () => void }) {
  return props.open ? (
    <Dialog transparent onRequestClose={props.onClose}>
      <Text accessibilityRole="header">Vente enregistrée</Text>
      <Pressable accessibilityRole="button">
        <Text>Nouvelle vente</Text>
      </Pressable>
    </Dialog>
  ) : null;
}

describe("dialogs", () => {
  const inert = () => Array.from(document.body.children).filter((child) => child.hasAttribute("inert"));

  it("names each by its heading or label, leaves only the top one reachable, and restores the page", () => {
    const { container } = render(<Page />);
    fireEvent.click(screen.getByText("Encaisser"));
    const sheet = screen.getByText("Valider").closest("[role=dialog]") as HTMLElement;
    expect(sheet.getAttribute("aria-labelledby")).toBe(screen.getByText("Encaissement").id);
    expect(inert()).toEqual([container]);

    fireEvent.click(screen.getByText("Valider"));
    const alert = screen.getByText("OK").closest("[aria-modal]") as HTMLElement;
    expect(alert.getAttribute("aria-label")).toBe("Erreur");
    const sheetLayer = inert().find((child) => child.contains(sheet));
    expect(sheetLayer).toBeTruthy();
    expect(inert()).toContain(container);

    fireEvent.click(screen.getByText("OK"));
    expect(inert()).toEqual([container]);
    fireEvent.click(screen.getByText("Fermer"));
    expect(inert()).toEqual([]);
  });

  it("keeps an alert the top layer when a sheet opens after it: drawn last, reachable, answering Escape", async () => {
    const closeSheet = vi.fn();
    const view = render(
      <>
        <Late open={false} onClose={closeSheet} />
        <AlertHost />
      </>,
    );
    await act(async () => {
      await loadAlertDrawing();
      Alert.alert("Fidélité", "Aucun cadeau disponible");
    });
    await screen.findByText("Aucun cadeau disponible");
    view.rerender(
      <>
        <Late open onClose={closeSheet} />
        <AlertHost />
      </>,
    );
    const layers = Array.from(document.body.children);
    const alertLayer = layers.find((child) => child.textContent?.includes("Aucun cadeau disponible"));
    const sheetLayer = layers.find((child) => child.textContent?.includes("Nouvelle vente"));
    expect(layers.indexOf(alertLayer as Element)).toBeGreaterThan(layers.indexOf(sheetLayer as Element));
    expect(alertLayer?.hasAttribute("inert")).toBe(false);
    expect(sheetLayer?.hasAttribute("inert")).toBe(true);
    await act(async () => fireEvent.keyDown(document, { key: "Escape" }));
    expect(getCurrent()).toBeNull();
    expect(closeSheet).not.toHaveBeenCalled();
    expect(sheetLayer?.hasAttribute("inert")).toBe(false);
  });

  it("keeps the live region reachable behind an open sheet", () => {
    announce("Article ajouté");
    render(<Page />);
    fireEvent.click(screen.getByText("Encaisser"));
    const region = document.querySelector("[data-live-region]") as HTMLElement;
    expect(region.getAttribute("aria-live")).toBe("polite");
    expect(region.hasAttribute("inert")).toBe(false);
  });
});

describe("live region", () => {
  afterEach(() => vi.useRealTimers());

  it("reads the last text, and the same text again when it is announced twice", () => {
    vi.useFakeTimers();
    announce("Rendu : 500 Ar");
    announce("Rendu : 1 000 Ar");
    act(() => vi.runAllTimers());
    expect(announced()).toBe("Rendu : 1 000 Ar");
    announce("Rendu : 1 000 Ar");
    expect(announced()).toBe("");
    act(() => vi.runAllTimers());
    expect(announced()).toBe("Rendu : 1 000 Ar");
    expect(document.querySelectorAll("[data-live-region]")).toHaveLength(1);
  });
});

describe("field names", () => {
  it("names an input by its visible label, not by its placeholder", () => {
    render(<TextField labelTx="auth:password" placeholder="••••••••" secureTextEntry />);
    expect(screen.getByLabelText("Password").getAttribute("placeholder")).toBe("••••••••");
  });

  it("gives the select field's own texts in the screen's language whatever the interface's", async () => {
    await act(() => i18n.changeLanguage("en"));
    render(<SelectField language="fr" label="Catégorie" value="" options={[]} onSelect={() => {}} />);
    expect(screen.getByText("Selectionner une option")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Catégorie" }));
    expect(screen.getByPlaceholderText("Rechercher")).toBeTruthy();
    expect(screen.getByText("Aucune option disponible")).toBeTruthy();
  });
});
