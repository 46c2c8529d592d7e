import type { ReactNode, Ref } from "react";
import {
  Text as RNText,
  type TextProps as RNTextProps,
  type StyleProp,
  StyleSheet,
  type TextStyle,
} from "react-native";
import { type TxKeyPath, type TxOptions, translate, useTranslationLanguage } from "@/i18n/translate";
import { colors } from "@/theme/colors";
import { themed } from "@/theme/theme";
import type { ThemedStyle } from "@/theme/types";
import { type FontWeightName, typography } from "@/theme/typography";

export type Sizes = keyof typeof $sizeStyles;
export type Weights = FontWeightName;
export type Presets = "default" | "bold" | "heading" | "subheading" | "formLabel" | "formHelper";

export interface TextProps extends RNTextProps {
  /** Translation key; its text wins over `text` and the children when it is not empty. */
  tx?: TxKeyPath;
  /** Values placed into the translation. */
  txOptions?: TxOptions;
  /** Plain text, used when there is no key (or its translation is empty). */
  text?: string;
  style?: StyleProp<TextStyle>;
  preset?: Presets;
  weight?: Weights;
  size?: Sizes;
  children?: ReactNode;
  ref?: Ref<RNText>;
}

/**
 * Text in the primary family, by preset, weight and size, then the caller's style. The "heading"
 * preset is a heading for assistive technology too.
 */
export function Text(props: TextProps) {
  const { weight, size, tx, txOptions, text, children, style: $styleOverride, preset, ref, ...rest } = props;
  useTranslationLanguage();

  const translated = tx ? translate(tx, txOptions) : "";
  const content = translated || text || children;

  const $styles: StyleProp<TextStyle> = [
    $presetStyles[preset ?? "default"],
    weight && $fontWeightStyles[weight],
    size && $sizeStyles[size],
    $styleOverride,
  ];

  return (
    <RNText
      accessibilityRole={preset === "heading" ? "header" : undefined}
      {...rest}
      style={$styles}
      ref={ref}
    >
      {content}
    </RNText>
  );
}

export const $sizeStyles = StyleSheet.create({
  xxl: { fontSize: 36, lineHeight: 44 },
  xl: { fontSize: 24, lineHeight: 34 },
  lg: { fontSize: 20, lineHeight: 32 },
  md: { fontSize: 18, lineHeight: 26 },
  sm: { fontSize: 16, lineHeight: 24 },
  xs: { fontSize: 14, lineHeight: 21 },
  xxs: { fontSize: 12, lineHeight: 18 },
} satisfies Record<string, TextStyle>);

const $fontWeightStyles = StyleSheet.create(
  Object.fromEntries(
    Object.entries(typography.primary).map(([name, fontFamily]) => [name, { fontFamily }]),
  ) as Record<Weights, TextStyle>,
);

const $baseStyle: ThemedStyle<TextStyle> = (theme) => ({
  ...$sizeStyles.sm,
  ...$fontWeightStyles.normal,
  color: theme.colors.text,
});

const $presets: Record<Presets, (ThemedStyle<TextStyle> | TextStyle)[]> = {
  default: [$baseStyle],
  bold: [$baseStyle, $fontWeightStyles.bold],
  heading: [$baseStyle, $sizeStyles.xxl, $fontWeightStyles.bold],
  subheading: [$baseStyle, $sizeStyles.lg, $fontWeightStyles.medium],
  formLabel: [$baseStyle, $fontWeightStyles.medium],
  formHelper: [$baseStyle, $sizeStyles.sm, $fontWeightStyles.normal, { color: colors.text }],
};

// Each preset's style, made once: the theme never changes, and a text drawn again (a label beside
// a typed field) reuses the page's rules instead of writing its style afresh.
const $presetStyles = StyleSheet.create(
  Object.fromEntries(Object.entries($presets).map(([name, style]) => [name, themed(style)])) as Record<
    Presets,
    TextStyle
  >,
);
