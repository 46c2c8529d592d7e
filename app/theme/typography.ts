import light from "@fontsource/space-grotesk/files/space-grotesk-latin-300-normal.woff2?url";
import normal from "@fontsource/space-grotesk/files/space-grotesk-latin-400-normal.woff2?url";
import medium from "@fontsource/space-grotesk/files/space-grotesk-latin-500-normal.woff2?url";
import semiBold from "@fontsource/space-grotesk/files/space-grotesk-latin-600-normal.woff2?url";
import bold from "@fontsource/space-grotesk/files/space-grotesk-latin-700-normal.woff2?url";

export interface FontToLoad {
  /** Address of the font file. */
  url: string;
  /** CSS weight of the face. */
  weight: number;
}

/** The five faces of the primary family, by the family name each is registered under. */
export const customFontsToLoad = {
  spaceGroteskLight: { url: light, weight: 300 },
  spaceGroteskRegular: { url: normal, weight: 400 },
  spaceGroteskMedium: { url: medium, weight: 500 },
  spaceGroteskSemiBold: { url: semiBold, weight: 600 },
  spaceGroteskBold: { url: bold, weight: 700 },
} satisfies Record<string, FontToLoad>;

export type CustomFontName = keyof typeof customFontsToLoad;

const fonts = {
  spaceGrotesk: {
    light: "spaceGroteskLight",
    normal: "spaceGroteskRegular",
    medium: "spaceGroteskMedium",
    semiBold: "spaceGroteskSemiBold",
    bold: "spaceGroteskBold",
  },
} as const satisfies Record<string, Record<string, CustomFontName>>;

export const typography = {
  /** Every family the interface knows. */
  fonts,
  /** The family used by the shared components. */
  primary: fonts.spaceGrotesk,
  /** Alternative family, for variety. */
  secondary: fonts.spaceGrotesk,
} as const;

export type Typography = typeof typography;
export type FontWeightName = keyof Typography["primary"];
