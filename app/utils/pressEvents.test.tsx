import { act, render, screen } from "@testing-library/react";
import { useLayoutEffect, useState } from "react";
import { Pressable, Text } from "react-native";
import { describe, expect, it, vi } from "vitest";

/** Presses the button in the same commit that draws it enabled, as a click right after the draw. */
function PressOnDraw({ enabled }: { enabled: boolean }) {
  useLayoutEffect(() => {
    if (enabled) screen.getByTestId("button").click();
  }, [enabled]);
  return null;
}

function Screen({ onPress }: { onPress: () => void }) {
  const [enabled, setEnabled] = useState(false);
  return (
    <>
      <Pressable testID="button" disabled={!enabled} onPress={onPress}>
        <Text>Valider</Text>
      </Pressable>
      <Pressable testID="enable" onPress={() => setEnabled(true)}>
        <Text>Activer</Text>
      </Pressable>
      <PressOnDraw enabled={enabled} />
    </>
  );
}

describe("pressables", () => {
  it("take a press as soon as they are drawn enabled, not once a later effect has run", () => {
    const onPress = vi.fn();
    render(<Screen onPress={onPress} />);
    act(() => screen.getByTestId("enable").click());
    expect(screen.getByTestId("button").getAttribute("aria-disabled")).not.toBe("true");
    expect(onPress).toHaveBeenCalledTimes(1);
  });
});
