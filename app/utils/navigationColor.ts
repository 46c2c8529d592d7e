/**
 * The colour helper the navigation libraries call (the `color` package's interface, for the calls
 * they make: `alpha`, `fade`, `darken`, `mix`, `isDark`, `isLight`, `rgb`, `string`, `hex`), which
 * the build puts in place of that package. It gives the package's own results: the same
 * conversions, clamping, rounding and texts. Colours are read as the package reads them (hex,
 * `rgb()` and `rgba()` with whole channels); any other colour text (names, `hsl()`, `hwb()`,
 * percentages) is read by the toolkit's colour parser and held as RGB, where the package would keep
 * an HSL or HWB colour as such: the colour is the same, only a later `string()` writes it as RGB.
 */
import normalizeColor from "@react-native/normalize-colors";

type Model = "rgb" | "hsl";

const clamp = (value: number, max: number) => Math.max(0, Math.min(max, value));

/** The package's limits, applied when a colour is made. */
function limit(model: Model, channels: number[]): number[] {
  if (model === "rgb") return channels.map((value) => clamp(value, 255));
  const [hue, saturation, lightness] = channels;
  return [((hue % 360) + 360) % 360, clamp(saturation, 100), clamp(lightness, 100)];
}

function rgbToHsl([red, green, blue]: number[]): number[] {
  const r = red / 255;
  const g = green / 255;
  const b = blue / 255;
  const min = Math.min(r, g, b);
  const max = Math.max(r, g, b);
  const delta = max - min;
  let hue = 0;
  if (max === min) hue = 0;
  else if (r === max) hue = (g - b) / delta;
  else if (g === max) hue = 2 + (b - r) / delta;
  else hue = 4 + (r - g) / delta;
  hue = Math.min(hue * 60, 360);
  if (hue < 0) hue += 360;
  const lightness = (min + max) / 2;
  let saturation = 0;
  if (max === min) saturation = 0;
  else if (lightness <= 0.5) saturation = delta / (max + min);
  else saturation = delta / (2 - max - min);
  return [hue, saturation * 100, lightness * 100];
}

function hslToRgb([hue, saturation, lightness]: number[]): number[] {
  const h = hue / 360;
  const s = saturation / 100;
  const l = lightness / 100;
  if (s === 0) return [l * 255, l * 255, l * 255];
  const t2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const t1 = 2 * l - t2;
  return [0, 1, 2].map((i) => {
    let t3 = h + (1 / 3) * -(i - 1);
    if (t3 < 0) t3++;
    if (t3 > 1) t3--;
    let value: number;
    if (6 * t3 < 1) value = t1 + (t2 - t1) * 6 * t3;
    else if (2 * t3 < 1) value = t2;
    else if (3 * t3 < 2) value = t1 + (t2 - t1) * (2 / 3 - t3) * 6;
    else value = t1;
    return value * 255;
  });
}

const HEX = /^#([a-f0-9]{6})([a-f0-9]{2})?$/i;
const SHORT_HEX = /^#([a-f0-9]{3,4})$/i;
const RGBA =
  /^rgba?\(\s*([+-]?\d+)(?=[\s,])\s*(?:,\s*)?([+-]?\d+)(?=[\s,])\s*(?:,\s*)?([+-]?\d+)\s*(?:[,|/]\s*([+-]?[\d.]+)(%?)\s*)?\)$/;

/** Red, green, blue (0 to 255) and alpha (0 to 1) of a colour text; throws when it is none. */
function parse(text: string): number[] {
  const hex = HEX.exec(text);
  if (hex) {
    const [, digits, alpha] = hex;
    const channels = [0, 2, 4].map((at) => Number.parseInt(digits.slice(at, at + 2), 16));
    return [...channels, alpha ? Number.parseInt(alpha, 16) / 255 : 1];
  }
  const short = SHORT_HEX.exec(text);
  if (short) {
    const digits = short[1];
    const channels = [0, 1, 2].map((at) => Number.parseInt(digits[at] + digits[at], 16));
    return [...channels, digits[3] ? Number.parseInt(digits[3] + digits[3], 16) / 255 : 1];
  }
  const rgba = RGBA.exec(text);
  if (rgba) {
    const channels = [1, 2, 3].map((at) => Number.parseInt(rgba[at], 10));
    const alpha = rgba[4] ? Number.parseFloat(rgba[4]) * (rgba[5] ? 0.01 : 1) : 1;
    return [...channels, clamp(alpha, 1)];
  }
  const packed = text ? normalizeColor(text) : null;
  if (typeof packed !== "number") throw new Error(`Unable to parse color from string: ${text}`);
  return [(packed >>> 24) & 255, (packed >>> 16) & 255, (packed >>> 8) & 255, (packed & 255) / 255];
}

const roundTo = (value: number, places: number) => Number(value.toFixed(places));

const hexDouble = (value: number) => {
  const digits = Math.round(value).toString(16).toUpperCase();
  return digits.length < 2 ? `0${digits}` : digits;
};

export class NavigationColor {
  readonly model: Model;
  readonly color: number[];
  readonly valpha: number;

  constructor(model: Model, channels: number[], alpha = 1) {
    this.model = model;
    this.color = limit(model, channels);
    this.valpha = clamp(alpha, 1);
  }

  rgb(): NavigationColor {
    const channels = this.model === "rgb" ? [...this.color] : hslToRgb(this.color);
    return new NavigationColor("rgb", channels, this.valpha);
  }

  hsl(): NavigationColor {
    const channels = this.model === "hsl" ? [...this.color] : rgbToHsl(this.color);
    return new NavigationColor("hsl", channels, this.valpha);
  }

  alpha(): number;
  alpha(value: number): NavigationColor;
  alpha(value?: number): number | NavigationColor {
    if (value === undefined) return this.valpha;
    return new NavigationColor(this.model, [...this.color], value);
  }

  red(): number {
    return clamp(this.rgb().color[0], 255);
  }

  green(): number {
    return clamp(this.rgb().color[1], 255);
  }

  blue(): number {
    return clamp(this.rgb().color[2], 255);
  }

  /** Dark by the YIQ weighting of its channels. */
  isDark(): boolean {
    const [r, g, b] = this.rgb().color;
    return (r * 2126 + g * 7152 + b * 722) / 10000 < 128;
  }

  isLight(): boolean {
    return !this.isDark();
  }

  fade(ratio: number): NavigationColor {
    return this.alpha(this.valpha - this.valpha * ratio);
  }

  darken(ratio: number): NavigationColor {
    const hsl = this.hsl();
    hsl.color[2] -= hsl.color[2] * ratio;
    return hsl;
  }

  /** Mixes in `other` by `weight` (its share, 0.5 by default), as Sass does. */
  mix(other: NavigationColor, weight = 0.5): NavigationColor {
    const color1 = other.rgb();
    const color2 = this.rgb();
    const w = 2 * weight - 1;
    const a = color1.alpha() - color2.alpha();
    const w1 = ((w * a === -1 ? w : (w + a) / (1 + w * a)) + 1) / 2;
    const w2 = 1 - w1;
    return new NavigationColor(
      "rgb",
      [
        w1 * color1.red() + w2 * color2.red(),
        w1 * color1.green() + w2 * color2.green(),
        w1 * color1.blue() + w2 * color2.blue(),
      ],
      color1.alpha() * weight + color2.alpha() * (1 - weight),
    );
  }

  round(places = 0): NavigationColor {
    const digits = Math.max(places, 0);
    return new NavigationColor(
      this.model,
      this.color.map((value) => roundTo(value, digits)),
      this.valpha,
    );
  }

  /** The colour's CSS text in its model, channels to one decimal (RGB ones rounded whole). */
  string(): string {
    const [x, y, z] = this.round(1).color;
    const opaque = this.valpha === 1;
    if (this.model === "hsl")
      return opaque ? `hsl(${x}, ${y}%, ${z}%)` : `hsla(${x}, ${y}%, ${z}%, ${this.valpha})`;
    const [r, g, b] = [x, y, z].map(Math.round);
    return opaque ? `rgb(${r}, ${g}, ${b})` : `rgba(${r}, ${g}, ${b}, ${this.valpha})`;
  }

  toString(): string {
    return this.string();
  }

  /** `#RRGGBB`, without the alpha. */
  hex(): string {
    const [r, g, b] = this.rgb().round().color;
    return `#${hexDouble(r)}${hexDouble(g)}${hexDouble(b)}`;
  }
}

/** A colour from its CSS text (or a copy of a colour); black when given nothing. */
export default function Color(input?: string | NavigationColor | null): NavigationColor {
  if (input instanceof NavigationColor)
    return new NavigationColor(input.model, [...input.color], input.valpha);
  if (input == null) return new NavigationColor("rgb", [0, 0, 0]);
  const [r, g, b, a] = parse(input);
  return new NavigationColor("rgb", [r, g, b], a);
}
