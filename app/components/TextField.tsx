import { type ComponentType, type Ref, useId, useImperativeHandle } from "react";
import {
  Pressable,
  type StyleProp,
  TextInput,
  type TextInputProps,
  type TextStyle,
  View,
  type ViewStyle,
} from "react-native";
import { type TxKeyPath, type TxOptions, translate, useTranslationLanguage } from "@/i18n/translate";
import { colors } from "@/theme/colors";
import { spacing } from "@/theme/spacing";
import { typography } from "@/theme/typography";
import { type FieldFormat, useFormattedInput } from "@/utils/keptCaret";
import { Text, type TextProps } from "./Text";

export interface TextFieldAccessoryProps {
  style: StyleProp<ViewStyle>;
  status: TextFieldProps["status"];
  multiline: boolean;
  editable: boolean;
}

export interface TextFieldProps extends Omit<TextInputProps, "ref"> {
  /** "error" paints the frame and helper in the error colour; "disabled" blocks editing. */
  status?: "error" | "disabled";
  label?: TextProps["text"];
  labelTx?: TxKeyPath;
  labelTxOptions?: TxOptions;
  LabelTextProps?: TextProps;
  helper?: TextProps["text"];
  helperTx?: TxKeyPath;
  helperTxOptions?: TxOptions;
  HelperTextProps?: TextProps;
  placeholder?: string;
  placeholderTx?: TxKeyPath;
  placeholderTxOptions?: TxOptions;
  style?: StyleProp<TextStyle>;
  containerStyle?: StyleProp<ViewStyle>;
  inputWrapperStyle?: StyleProp<ViewStyle>;
  RightAccessory?: ComponentType<TextFieldAccessoryProps>;
  LeftAccessory?: ComponentType<TextFieldAccessoryProps>;
  ref?: Ref<TextInput | null>;
  /**
   * A formatted field: `onChangeText` gets the text as the format shows it, and the caret stays
   * where the key went. The only way a field reformats what is typed.
   */
  format?: FieldFormat;
}

const AS_TYPED: FieldFormat = { shown: (typed) => typed };

/** A labelled input in a bordered frame, with an optional helper text below it. */
export function TextField(props: TextFieldProps) {
  const {
    labelTx,
    label,
    labelTxOptions,
    placeholderTx,
    placeholder,
    placeholderTxOptions,
    helper,
    helperTx,
    helperTxOptions,
    status,
    RightAccessory,
    LeftAccessory,
    HelperTextProps,
    LabelTextProps,
    style: $inputStyleOverride,
    containerStyle: $containerStyleOverride,
    inputWrapperStyle: $inputWrapperStyleOverride,
    ref,
    format,
    ...TextInputProps
  } = props;
  const formatted = useFormattedInput(
    format ?? AS_TYPED,
    TextInputProps.value ?? "",
    TextInputProps.onChangeText,
    TextInputProps.onKeyPress,
  );
  const input = formatted.ref;
  useImperativeHandle(ref, () => input.current as TextInput);
  useTranslationLanguage();

  const disabled = TextInputProps.editable === false || status === "disabled";
  const multiline = !!TextInputProps.multiline;
  const placeholderContent = placeholderTx ? translate(placeholderTx, placeholderTxOptions) : placeholder;
  // The input is named by its visible label, never by its placeholder: it points at the label's
  // element, so the markup is the same in every language and only the texts differ.
  const labelId = useId();
  const hasLabel = !!(label || labelTx);

  const $inputWrapperStyles = [
    $inputWrapperStyle,
    status === "error" && { borderColor: colors.error },
    multiline && { minHeight: 112 },
    LeftAccessory && { paddingStart: 0 },
    RightAccessory && { paddingEnd: 0 },
    $inputWrapperStyleOverride,
  ];
  const $inputStyles: StyleProp<TextStyle> = [
    $inputStyle,
    disabled && { color: colors.textDim },
    multiline && { height: "auto" },
    $inputStyleOverride,
  ];
  const $helperStyles = [$helperStyle, status === "error" && { color: colors.error }, HelperTextProps?.style];

  function focusInput() {
    if (disabled) return;
    input.current?.focus();
  }

  return (
    <Pressable
      style={[$pressArea, $containerStyleOverride]}
      onPress={focusInput}
      // Not a stop of its own for the keyboard: Tab reaches the input itself.
      tabIndex={-1}
      accessibilityState={{ disabled }}
    >
      {!!(label || labelTx) && (
        <Text
          preset="formLabel"
          nativeID={labelId}
          text={label}
          tx={labelTx}
          txOptions={labelTxOptions}
          {...LabelTextProps}
          style={[$labelStyle, LabelTextProps?.style]}
        />
      )}

      <View style={$inputWrapperStyles}>
        {!!LeftAccessory && (
          <LeftAccessory
            style={$leftAccessoryStyle}
            status={status}
            editable={!disabled}
            multiline={multiline}
          />
        )}

        <TextInput
          ref={input}
          underlineColorAndroid={colors.transparent}
          textAlignVertical="top"
          placeholder={placeholderContent}
          placeholderTextColor={colors.textDim}
          aria-labelledby={
            hasLabel && !TextInputProps.accessibilityLabel && !TextInputProps["aria-label"]
              ? labelId
              : undefined
          }
          {...TextInputProps}
          {...(format ? { onChangeText: formatted.onChangeText, onKeyPress: formatted.onKeyPress } : {})}
          editable={!disabled}
          // The web toolkit writes it as the input's data-text-field attribute, which the page's ring
          // rule reads; React Native's types do not list it.
          {...({ dataSet: { textField: "" } } as object)}
          style={$inputStyles}
        />

        {!!RightAccessory && (
          <RightAccessory
            style={$rightAccessoryStyle}
            status={status}
            editable={!disabled}
            multiline={multiline}
          />
        )}
      </View>

      {!!(helper || helperTx) && (
        <Text
          preset="formHelper"
          text={helper}
          tx={helperTx}
          txOptions={helperTxOptions}
          {...HelperTextProps}
          style={$helperStyles}
        />
      )}
    </Pressable>
  );
}

/** A press anywhere on the field focuses its input; the texts around it are not selected by it. */
const $pressArea = { userSelect: "none" } as ViewStyle;

const $labelStyle: TextStyle = { marginBottom: spacing.xs };

const $inputWrapperStyle: ViewStyle = {
  flexDirection: "row",
  alignItems: "flex-start",
  borderWidth: 1,
  borderRadius: 4,
  backgroundColor: colors.palette.neutral200,
  borderColor: colors.palette.neutral400,
  overflow: "hidden",
};

const $inputStyle: TextStyle = {
  flex: 1,
  alignSelf: "stretch",
  fontFamily: typography.primary.normal,
  color: colors.text,
  fontSize: 16,
  height: 24,
  paddingVertical: 0,
  paddingHorizontal: 0,
  marginVertical: spacing.xs,
  marginHorizontal: spacing.sm,
};

const $helperStyle: TextStyle = { marginTop: spacing.xs };

const $accessoryStyle: ViewStyle = { height: 40, justifyContent: "center", alignItems: "center" };
const $rightAccessoryStyle: ViewStyle = { ...$accessoryStyle, marginEnd: spacing.xs };
const $leftAccessoryStyle: ViewStyle = { ...$accessoryStyle, marginStart: spacing.xs };
