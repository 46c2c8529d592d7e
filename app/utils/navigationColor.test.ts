import { createRequire } from "node:module";
import { describe, expect, it } from "vitest";
import Color, { type NavigationColor } from "./navigationColor";

// The package the build replaces, as the navigation libraries get it.
const RealColor = createRequire(import.meta.url)("color") as (text: string) => NavigationColor;

/** Colours of the navigation theme, the interface's palette, and the forms the package reads. */
const COLOURS = [
  "rgb(0, 122, 255)",
  "rgb(242, 242, 242)",
  "rgb(28, 28, 30)",
  "rgb(216, 216, 216)",
  "rgb(255, 59, 48)",
  "#C8102E",
  "#f4f4f4",
  "#1A1A1A",
  "#fff",
  "#000",
  "#0a0b",
  "#12345680",
  "rgba(0, 0, 0, 0.45)",
  "rgba(255,255,255,0.5)",
  "rgba(10, 20, 30, 50%)",
  "rgb(300, -4, 20)",
  "white",
  "black",
  "transparent",
];

/** Every chain the navigation libraries call, as they call it. */
const CALLS: [string, (color: typeof Color, text: string) => unknown][] = [
  ["alpha()", (C, t) => C(t).alpha()],
  ["isLight()", (C, t) => C(t).isLight()],
  ["isDark()", (C, t) => C(t).isDark()],
  ["alpha(0.5).string()", (C, t) => C(t).alpha(0.5).string()],
  ["alpha(0.68).rgb().string()", (C, t) => C(t).alpha(0.68).rgb().string()],
  ["alpha(0.1).string()", (C, t) => C(t).alpha(0.1).string()],
  ["fade(0.85).string()", (C, t) => C(t).fade(0.85).string()],
  ["darken(0.71).string()", (C, t) => C(t).darken(0.71).string()],
  ["mix(card, 0.5).hex()", (C, t) => C(t).mix(C("rgb(255, 255, 255)"), 0.5).hex()],
  ["mix(half-clear, 0.5).hex()", (C, t) => C(t).mix(C("rgba(28, 28, 30, 0.5)"), 0.5).hex()],
  ["string()", (C, t) => C(t).string()],
];

describe("navigation colour helper", () => {
  it.each(CALLS)("gives the colour package's results for %s", (_name, call) => {
    for (const text of COLOURS) {
      expect({ text, result: call(Color, text) }).toEqual({
        text,
        result: call(RealColor as unknown as typeof Color, text),
      });
    }
  });

  it("holds other colour texts as the same colour in RGB", () => {
    for (const text of ["hsl(210, 50%, 40%)", "hsla(0, 100%, 50%, 0.5)", "rebeccapurple"]) {
      const ours = Color(text).rgb();
      const theirs = RealColor(text).rgb();
      for (const [i, channel] of ours.color.entries())
        expect(Math.abs(channel - theirs.color[i])).toBeLessThan(0.5);
      expect(Math.abs(ours.alpha() - theirs.alpha())).toBeLessThan(1 / 255);
    }
  });

  it("refuses a text that is no colour, as the package does", () => {
    expect(() => Color("not-a-colour")).toThrow("Unable to parse color");
    expect(() => RealColor("not-a-colour")).toThrow("Unable to parse color");
  });
});
