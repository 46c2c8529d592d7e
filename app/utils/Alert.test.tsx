import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { Pressable, Text } from "react-native";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { AlertHost, loadAlertDrawing } from "@/components/AlertHost";
import { Alert, dismissAlert, getCurrent } from "./Alert";

// The box's code is its own chunk: here it is there before the first alert, as in the till.
beforeAll(async () => {
  await loadAlertDrawing();
});

afterEach(() => {
  act(() => dismissAlert());
});

function buttonTexts(): string[] {
  return screen.queryAllByRole("button").map((b) => b.textContent ?? "");
}

/** A button that raises an alert whose button raises the next one. */
function RaisingPage() {
  return (
    <>
      <Pressable
        accessibilityRole="button"
        onPress={() =>
          Alert.alert("Supprimer ?", undefined, [{ text: "Oui", onPress: () => Alert.alert("Supprimé") }])
        }
      >
        <Text>Supprimer</Text>
      </Pressable>
      <AlertHost />
    </>
  );
}

describe("alerts", () => {
  it.each([
    { name: "title only", buttons: undefined, expected: ["OK"] },
    { name: "an empty list", buttons: [], expected: ["OK"] },
    { name: "a button without text", buttons: [{ style: "cancel" as const }], expected: ["OK"] },
    { name: "two buttons", buttons: [{ text: "Non" }, { text: "Oui" }], expected: ["Non", "Oui"] },
  ])("with $name shows $expected", ({ buttons, expected }) => {
    render(<AlertHost />);
    act(() => Alert.alert("Erreur", undefined, buttons));
    expect(screen.getByText("Erreur")).toBeTruthy();
    expect(buttonTexts()).toEqual(expected);
    fireEvent.click(screen.getAllByRole("button")[0]);
    expect(screen.queryByText("Erreur")).toBeNull();
    expect(getCurrent()).toBeNull();
  });

  it("a second alert replaces the first, whose buttons never run", () => {
    const first = vi.fn();
    const second = vi.fn();
    render(<AlertHost />);
    act(() => {
      Alert.alert("Premier", "un", [{ text: "A", onPress: first }]);
      Alert.alert("Second", "deux", [{ text: "B", onPress: second }]);
    });
    expect(screen.queryByText("Premier")).toBeNull();
    expect(buttonTexts()).toEqual(["B"]);
    fireEvent.click(screen.getByText("B"));
    expect(second).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
    expect(screen.queryByText("Second")).toBeNull();
  });

  it("closes before the action runs, so an action can show the next alert", () => {
    render(<AlertHost />);
    const seen: (string | undefined)[] = [];
    act(() =>
      Alert.alert("Supprimer ?", undefined, [
        {
          text: "Oui",
          style: "destructive",
          onPress: () => {
            seen.push(getCurrent()?.title);
            Alert.alert("Supprimé");
          },
        },
      ]),
    );
    fireEvent.click(screen.getByText("Oui"));
    expect(seen).toEqual([undefined]);
    expect(screen.getByText("Supprimé")).toBeTruthy();
  });

  it("gives the focus back to the control that raised the alerts, once the last one is closed", async () => {
    render(<RaisingPage />);
    const raiser = screen.getByRole("button", { name: "Supprimer" });
    raiser.focus();
    fireEvent.click(raiser);
    (screen.getByText("Oui").closest("[role=button]") as HTMLElement).focus();
    fireEvent.click(screen.getByText("Oui"));
    // the second alert, raised by the first one's button, leads back to the same control
    fireEvent.click(screen.getByText("OK"));
    await waitFor(() => expect(document.activeElement).toBe(raiser));
  });

  it("counts alerts from 1 and draws three buttons full width", () => {
    render(<AlertHost />);
    act(() => Alert.alert("Choix", "Lequel ?", [{ text: "1" }, { text: "2" }, { text: "3" }]));
    const first = getCurrent()?.id ?? 0;
    act(() => Alert.alert("Encore"));
    expect(getCurrent()?.id).toBe(first + 1);
    act(() => Alert.alert("Choix", "Lequel ?", [{ text: "1" }, { text: "2" }, { text: "3" }]));
    for (const button of screen.getAllByRole("button")) {
      expect(getComputedStyle(button).width).toBe("100%");
    }
  });

  it("shows an alert raised before the box's code has arrived once it has", async () => {
    vi.resetModules();
    const host = await import("@/components/AlertHost");
    const alerts = await import("./Alert");
    render(<host.AlertHost />);
    act(() => alerts.Alert.alert("Hors ligne"));
    expect(await screen.findByText("Hors ligne")).toBeTruthy();
    act(() => alerts.dismissAlert());
  });

  it("prompt shows nothing and warns", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    render(<AlertHost />);
    Alert.prompt("Nom ?");
    expect(warn).toHaveBeenCalledWith(
      "[Alert] Alert.prompt n'est pas supporté sur web — non utilisé dans ce projet",
    );
    expect(getCurrent()).toBeNull();
    warn.mockRestore();
  });
});
