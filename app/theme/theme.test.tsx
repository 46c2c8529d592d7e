import { render, screen } from "@testing-library/react";
import type { ViewStyle } from "react-native";
import { describe, expect, it } from "vitest";
import { Text } from "@/components/Text";
import { i18n, initI18n } from "@/i18n/i18n";
import { lightTheme, themed } from "./theme";
import type { Theme } from "./types";

describe("themed", () => {
  it("flattens nested lists and merges left to right, calling functions with the theme", () => {
    const a: ViewStyle = { borderColor: "red", margin: 1 };
    const b: ViewStyle = { borderColor: "blue", padding: 2 };
    const f = (theme: Theme): ViewStyle => ({
      padding: theme.spacing.md,
      backgroundColor: theme.colors.tint,
    });
    expect(themed<ViewStyle>([a, [b, f]])).toEqual({
      borderColor: "blue",
      margin: 1,
      padding: 16,
      backgroundColor: "#C40021",
    });
    expect(themed<ViewStyle>([f, [b, [a]]])).toEqual({
      borderColor: "red",
      margin: 1,
      padding: 2,
      backgroundColor: "#C40021",
    });
    expect(themed<ViewStyle>([a, null, false, undefined])).toEqual(a);
    expect(themed<ViewStyle>(f, lightTheme)).toEqual({ padding: 16, backgroundColor: "#C40021" });
  });
});

describe("Text", () => {
  it("prefers the key's translation, then the text, then the children", async () => {
    await initI18n();
    i18n.addResource("en", "common", "blank", "");
    render(
      <>
        <Text testID="both" tx="auth:password" text="plain" />
        <Text testID="empty" tx={"common:blank" as never} text="plain" />
        <Text testID="text" text="plain">
          child
        </Text>
        <Text testID="child">child</Text>
      </>,
    );
    expect(screen.getByTestId("both").textContent).toBe("Password");
    expect(screen.getByTestId("empty").textContent).toBe("plain");
    expect(screen.getByTestId("text").textContent).toBe("plain");
    expect(screen.getByTestId("child").textContent).toBe("child");
  });

  it("applies preset, then weight, then size, then the caller's style", () => {
    render(
      <Text testID="t" preset="heading" weight="light" size="xs" style={{ color: "#123456" }} text="x" />,
    );
    const style = getComputedStyle(screen.getByTestId("t"));
    expect(style.fontFamily).toBe("spaceGroteskLight");
    expect(style.fontSize).toBe("14px");
    expect(style.lineHeight).toBe("21px");
    expect(style.color).toBe("rgb(18, 52, 86)");
  });
});
