const palette = {
  neutral100: "#FFFFFF",
  neutral200: "#F4F4F4",
  neutral300: "#DDDDDD",
  neutral400: "#C4C4C4",
  neutral500: "#A0A0A0",
  neutral600: "#7C7C7C",
  neutral700: "#4F4F4F",
  neutral800: "#2C2C2C",
  neutral900: "#141414",

  primary100: "#FFE5E9",
  primary200: "#FFCCD5",
  primary300: "#F99BA9",
  primary400: "#E85C6A",
  primary500: "#C40021",
  primary600: "#A0001B",

  secondary100: "#F1F1F1",
  secondary200: "#D8D8D8",
  secondary300: "#B0B0B0",
  secondary400: "#888888",
  secondary500: "#444444",

  accent100: "#FEEFCB",
  accent200: "#FCDFA6",
  accent300: "#F9CF80",
  accent400: "#F7BF5A",
  accent500: "#F5AF33",

  angry100: "#F2D6CD",
  angry500: "#C03403",

  overlay20: "rgba(20, 20, 20, 0.2)",
  overlay50: "rgba(20, 20, 20, 0.5)",
} as const;

export const colors = {
  palette,
  transparent: "rgba(0, 0, 0, 0)",
  /** Main text colour. */
  text: palette.neutral800,
  /** Secondary text. */
  textDim: palette.neutral600,
  /** Page and screen background. */
  background: palette.neutral200,
  border: palette.neutral400,
  /** Brand red: active tabs, badges, the update page. */
  tint: palette.primary500,
  tintInactive: palette.neutral300,
  separator: palette.neutral300,
  error: palette.angry500,
  errorBackground: palette.angry100,
} as const;

export type Colors = typeof colors;
