import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { Pressable, Text } from "react-native";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { AlertHost, loadAlertDrawing } from "@/components/AlertHost";
import { Alert, clearAlerts, dismissAlert, getCurrent, whenNoAlerts } from "./Alert";

// The box's code is its own chunk: here it is there before the first alert, as in the till.
beforeAll(async () => {
  await loadAlertDrawing();
});

afterEach(() => {
  act(() => clearAlerts());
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

  it("alerts queue: a new one waits until the one shown is answered, and each button runs", async () => {
    const first = vi.fn();
    const second = vi.fn();
    render(<AlertHost />);
    let none = false;
    act(() => {
      Alert.alert("Cadeau refusé", "Carte expirée", [{ text: "A", onPress: first }]);
      Alert.alert("Impression impossible", "Imprimante absente", [{ text: "B", onPress: second }]);
      void whenNoAlerts().then(() => {
        none = true;
      });
    });
    expect(screen.getByText("Cadeau refusé")).toBeTruthy();
    expect(screen.queryByText("Impression impossible")).toBeNull();
    fireEvent.click(screen.getByText("A"));
    expect(first).toHaveBeenCalledTimes(1);
    expect(screen.getByText("Impression impossible")).toBeTruthy();
    await act(async () => {});
    expect(none).toBe(false);
    fireEvent.click(screen.getByText("B"));
    expect(second).toHaveBeenCalledTimes(1);
    expect(getCurrent()).toBeNull();
    await act(async () => {});
    expect(none).toBe(true);
  });

  it.each([
    { name: "an identical alert is not shown twice", again: ["Erreur", "Prix invalide"], shown: 1 },
    { name: "another message is shown after it", again: ["Erreur", "Stock épuisé"], shown: 2 },
  ])("$name", ({ again, shown }) => {
    render(<AlertHost />);
    act(() => {
      Alert.alert("Erreur", "Prix invalide");
      Alert.alert(again[0], again[1]);
    });
    let count = 0;
    while (getCurrent()) {
      count++;
      act(() => dismissAlert());
    }
    expect(count).toBe(shown);
  });

  it("waiting for no alert resolves at once when none is shown", async () => {
    await expect(whenNoAlerts()).resolves.toBeUndefined();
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
    let next = 0;
    act(() => {
      next = Alert.alert("Encore").id;
    });
    expect(next).toBe(first + 1);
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
