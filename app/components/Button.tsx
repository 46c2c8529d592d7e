import type { ComponentType, ReactNode } from "react";
import {
  Pressable,
  type PressableProps,
  type PressableStateCallbackType,
  type StyleProp,
  type TextStyle,
  type ViewStyle,
} from "react-native";
import { colors } from "@/theme/colors";
import { spacing } from "@/theme/spacing";
import { typography } from "@/theme/typography";
import { type ChoiceKind, choiceProps } from "./a11y";
import { useChoiceProps } from "./RadioGroup";
import { Text, type TextProps } from "./Text";

type Presets = "default" | "reversed";

export interface ButtonAccessoryProps {
  style: StyleProp<ViewStyle>;
  pressableState: PressableStateCallbackType;
  disabled?: boolean;
}

export interface ButtonProps extends PressableProps {
  tx?: TextProps["tx"];
  text?: TextProps["text"];
  txOptions?: TextProps["txOptions"];
  style?: StyleProp<ViewStyle>;
  pressedStyle?: StyleProp<ViewStyle>;
  textStyle?: StyleProp<TextStyle>;
  pressedTextStyle?: StyleProp<TextStyle>;
  disabledStyle?: StyleProp<ViewStyle>;
  disabledTextStyle?: StyleProp<TextStyle>;
  preset?: Presets;
  /** Drawn 8 points left of the label. */
  LeftAccessory?: ComponentType<ButtonAccessoryProps>;
  /** Drawn 8 points right of the label. */
  RightAccessory?: ComponentType<ButtonAccessoryProps>;
  children?: ReactNode;
  disabled?: boolean;
  /**
   * Its own write or load runs: it reads "...", takes no press and tells it is busy, keeping its
   * text as its name.
   */
  busy?: boolean;
  /** Whether this option is the chosen one, exposed as `choice` says (one of several by default). */
  selected?: boolean;
  choice?: ChoiceKind;
}

/** A pressable row with a centred label; "default" (light, bordered) or "reversed" (dark). */
export function Button(props: ButtonProps) {
  const {
    tx,
    text,
    txOptions,
    style: $viewStyleOverride,
    pressedStyle: $pressedViewStyleOverride,
    textStyle: $textStyleOverride,
    pressedTextStyle: $pressedTextStyleOverride,
    disabledStyle: $disabledViewStyleOverride,
    disabledTextStyle: $disabledTextStyleOverride,
    children,
    RightAccessory,
    LeftAccessory,
    disabled: disabledAsked,
    busy,
    preset = "default",
    selected,
    choice = "radio",
    ...rest
  } = props;
  const disabled = disabledAsked || busy === true;

  const $viewStyle = ({ pressed }: PressableStateCallbackType): StyleProp<ViewStyle> => [
    $viewPresets[preset],
    $viewStyleOverride,
    pressed && [$pressedViewPresets[preset], $pressedViewStyleOverride],
    disabled && $disabledViewStyleOverride,
  ];
  const $textStyle = ({ pressed }: PressableStateCallbackType): StyleProp<TextStyle> => [
    $textPresets[preset],
    $textStyleOverride,
    pressed && [$pressedTextStyle, $pressedTextStyleOverride],
    disabled && $disabledTextStyleOverride,
  ];

  const optionProps = useChoiceProps();
  return (
    <Pressable
      style={$viewStyle}
      accessibilityRole="button"
      accessibilityState={busy === undefined ? { disabled: !!disabled } : { disabled: !!disabled, busy }}
      {...(busy && text ? { accessibilityLabel: text } : {})}
      {...(selected === undefined
        ? {}
        : choice === "radio"
          ? optionProps(selected)
          : choiceProps(choice, selected))}
      {...rest}
      disabled={disabled}
    >
      {(state) => (
        <>
          {!!LeftAccessory && (
            <LeftAccessory style={$leftAccessoryStyle} pressableState={state} disabled={disabled} />
          )}
          <Text tx={tx} text={busy ? "..." : text} txOptions={txOptions} style={$textStyle(state)}>
            {children}
          </Text>
          {!!RightAccessory && (
            <RightAccessory style={$rightAccessoryStyle} pressableState={state} disabled={disabled} />
          )}
        </>
      )}
    </Pressable>
  );
}

const $baseViewStyle: ViewStyle = {
  minHeight: 56,
  borderRadius: 4,
  justifyContent: "center",
  alignItems: "center",
  flexDirection: "row",
  paddingVertical: spacing.sm,
  paddingHorizontal: spacing.sm,
  overflow: "hidden",
};

const $baseTextStyle: TextStyle = {
  fontSize: 16,
  lineHeight: 20,
  fontFamily: typography.primary.medium,
  textAlign: "center",
  flexShrink: 1,
  flexGrow: 0,
  zIndex: 2,
};

const $viewPresets: Record<Presets, ViewStyle> = {
  default: {
    ...$baseViewStyle,
    borderWidth: 1,
    borderColor: colors.palette.neutral400,
    backgroundColor: colors.palette.neutral100,
  },
  reversed: { ...$baseViewStyle, backgroundColor: colors.palette.neutral800 },
};

const $textPresets: Record<Presets, TextStyle> = {
  default: { ...$baseTextStyle, color: colors.text },
  reversed: { ...$baseTextStyle, color: colors.palette.neutral100 },
};

const $pressedViewPresets: Record<Presets, ViewStyle> = {
  default: { backgroundColor: colors.palette.neutral200 },
  reversed: { backgroundColor: colors.palette.neutral700 },
};

const $pressedTextStyle: TextStyle = { opacity: 0.9 };
const $rightAccessoryStyle: ViewStyle = { marginStart: spacing.xs, zIndex: 1 };
const $leftAccessoryStyle: ViewStyle = { marginEnd: spacing.xs, zIndex: 1 };
