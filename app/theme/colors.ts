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

  // The cool greys, greens and reds of the till, shift and store screens.
  gray50: "#F9FAFB",
  gray100: "#F3F4F6",
  gray200: "#E5E7EB",
  gray300: "#D1D5DB",
  gray400: "#9CA3AF",
  gray500: "#6B7280",
  gray700: "#374151",
  gray800: "#1F2937",
  gray900: "#111827",
  white: "#FFFFFF",
  black: "#000000",
  green50: "#ECFDF5",
  green600: "#059669",
  mint100: "#E8F8F0",
  mint600: "#27AE60",
  red50: "#FEF2F2",
  red100: "#FEE2E2",
  red200: "#FECACA",
  red500: "#EF4444",
  red600: "#DC2626",
  red800: "#991B1B",
  rose50: "#FFF1F2",
  coral100: "#FDECEA",
  coral500: "#E74C3C",
  violet600: "#7C3AED",
  blue600: "#2563EB",
  cyan600: "#0891B2",
  amber100: "#FEF3C7",
  amber600: "#D97706",
  amber800: "#92400E",
  yellow100: "#FEF9C3",
  yellow600: "#CA8A04",
  yellow800: "#854D0E",
  // The till's paid and done greens.
  leaf100: "#DCFCE7",
  leaf600: "#16A34A",
  leaf800: "#166534",

  // The shift opening's warm brick and cream.
  brick500: "#A33B20",
  cream50: "#FFF8F3",
  cream200: "#F3E3D8",

  // The order list, settings and console screens.
  violet500: "#8B5CF6",
  emerald500: "#10B981",
  amber500: "#F59E0B",
  sand200: "#E8D5C4",
  cocoa900: "#2D1B12",
  cocoa500: "#8B6E5A",
  emerald100: "#D1FAE5",
  green500: "#22C55E",
  blue500: "#3B82F6",
  forest700: "#2E7D32",
  violet100: "#EDE9FE",
  violet800: "#5B21B6",
  wheat200: "#F5D7A1",
  stone400: "#B8A898",
  gray600: "#4B5563",
  forest700a12: "#2E7D3220",
  coral500a12: "#E74C3C20",
  // The stock sheet's loss button.
  amber700: "#B45309",

  // The dashboard's Orange Money and card bars.
  orange500: "#F97316",
  indigo500: "#6366F1",

  overlay20: "rgba(20, 20, 20, 0.2)",
  overlay50: "rgba(20, 20, 20, 0.5)",
  // The till's sheet and confirmation backdrops, the ticket sheet's shade and the tiles' badge ground.
  ink45: "rgba(17, 24, 39, 0.45)",
  ink55: "rgba(17, 24, 39, 0.55)",
  black45: "rgba(0, 0, 0, 0.45)",
  white92: "rgba(255, 255, 255, 0.92)",
  // The billiard room: free and busy cards, the availability bar's texts, the waiting colour, sheet shade.
  green25: "#F0FDF4",
  green300: "#86EFAC",
  red300: "#FCA5A5",
  black40: "rgba(0, 0, 0, 0.4)",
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
  /** Till, shift and store screens: page, cards, lines and their three text weights. */
  page: palette.gray50,
  card: palette.white,
  line: palette.gray200,
  heading: palette.gray900,
  body: palette.gray700,
  muted: palette.gray500,
  faint: palette.gray400,
  /** Text on a coloured button. */
  onTint: palette.white,
  /** Money put in, an exact count. */
  gain: palette.green600,
  gainBackground: palette.green50,
  /** Money taken out. */
  loss: palette.red600,
  lossBackground: palette.red50,
  /** The closing's difference badge and its button. */
  balanced: palette.mint600,
  balancedBackground: palette.mint100,
  unbalanced: palette.coral500,
  unbalancedBackground: palette.coral100,
} as const;

export type Colors = typeof colors;
