import {
  type ComponentType,
  memo,
  type Ref,
  useCallback,
  useId,
  useImperativeHandle,
  useMemo,
  useRef,
} from "react";
import {
  Pressable,
  type StyleProp,
  StyleSheet,
  type TextInputProps,
  type TextStyle,
  View,
  type ViewStyle,
} from "react-native";
import { type TxKeyPath, type TxOptions, translate, useTranslationLanguage } from "@/i18n/translate";
import { colors } from "@/theme/colors";
import { spacing } from "@/theme/spacing";
import { typography } from "@/theme/typography";
import type { DraftText } from "@/utils/formDraft";
import type { FieldFormat } from "@/utils/keptCaret";
import { FieldInput, type FieldInputNode } from "./FieldInput";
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
  ref?: Ref<FieldInputNode | null>;
  /**
   * A formatted field: `onChangeText` gets the text as the format shows it, and the caret stays
   * where the key went. The only way a field reformats what is typed.
   */
  format?: FieldFormat;
  /** The form's text kept outside React (`useDraft`), in place of `value`: a key draws nothing. */
  text?: DraftText;
}

/**
 * A labelled input in a bordered frame, with an optional helper text below it. Drawn again only
 * when its props change: a key typed in one field of a form draws that field alone, as long as the
 * form hands the others the same values and handlers (made once) from one key to the next. Its
 * input is the app's `FieldInput`, which a key does not draw at all.
 */
export const TextField = memo(function TextField(props: TextFieldProps) {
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
  const input = useRef<FieldInputNode | null>(null);
  useImperativeHandle(ref, () => input.current as FieldInputNode, []);
  useTranslationLanguage();

  const disabled = TextInputProps.editable === false || status === "disabled";
  const multiline = !!TextInputProps.multiline;
  const placeholderContent = placeholderTx ? translate(placeholderTx, placeholderTxOptions) : placeholder;
  // The input is named by its visible label, never by its placeholder: it points at the label's
  // element, so the markup is the same in every language and only the texts differ.
  const labelId = useId();
  const hasLabel = !!(label || labelTx);

  // The styles are made once (below): a key only changes the input's text.
  const $inputWrapperStyles = [
    styles.inputWrapper,
    status === "error" && styles.inputWrapperError,
    multiline && styles.inputWrapperMultiline,
    LeftAccessory && styles.noPaddingStart,
    RightAccessory && styles.noPaddingEnd,
    $inputWrapperStyleOverride,
  ];
  const $inputStyles: StyleProp<TextStyle> = useMemo(
    () => [
      styles.input,
      disabled && styles.inputDisabled,
      multiline && styles.inputMultiline,
      $inputStyleOverride,
    ],
    [disabled, multiline, $inputStyleOverride],
  );
  const $helperStyle = status === "error" ? HELPER_ERROR : styles.helper;
  const $helperStyles = HelperTextProps?.style ? [$helperStyle, HelperTextProps.style] : $helperStyle;

  const focusInput = useCallback(() => {
    if (!disabled) input.current?.focus();
  }, [disabled]);

  return (
    <Pressable
      style={$containerStyleOverride ? [styles.pressArea, $containerStyleOverride] : styles.pressArea}
      onPress={focusInput}
      // Not a stop of its own for the keyboard: Tab reaches the input itself.
      tabIndex={-1}
      accessibilityState={disabled ? DISABLED : ENABLED}
    >
      {!!(label || labelTx) && (
        <FieldText
          preset="formLabel"
          nativeID={labelId}
          text={label}
          tx={labelTx}
          txOptions={labelTxOptions}
          {...LabelTextProps}
          style={LabelTextProps?.style ? [styles.label, LabelTextProps.style] : styles.label}
        />
      )}

      <View style={$inputWrapperStyles}>
        {!!LeftAccessory && (
          <LeftAccessory
            style={styles.leftAccessory}
            status={status}
            editable={!disabled}
            multiline={multiline}
          />
        )}

        <FieldInput
          ref={input}
          format={format}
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
          editable={!disabled}
          {...TEXT_FIELD_DATA}
          style={$inputStyles}
        />

        {!!RightAccessory && (
          <RightAccessory
            style={styles.rightAccessory}
            status={status}
            editable={!disabled}
            multiline={multiline}
          />
        )}
      </View>

      {!!(helper || helperTx) && (
        <FieldText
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
});

// The web toolkit writes it as the input's data-text-field attribute, which the page's ring rule
// reads; React Native's types do not list it.
const TEXT_FIELD_DATA = { dataSet: { textField: "" } } as object;
// The label and the helper keep their props while a key changes the input's text alone.
const FieldText = memo(Text);
const DISABLED = { disabled: true };
const ENABLED = { disabled: false };

const $accessoryStyle: ViewStyle = { height: 40, justifyContent: "center", alignItems: "center" };

const styles = StyleSheet.create({
  /** A press anywhere on the field focuses its input; the texts around it are not selected by it. */
  pressArea: { userSelect: "none" } as ViewStyle,
  label: { marginBottom: spacing.xs },
  inputWrapper: {
    flexDirection: "row",
    alignItems: "flex-start",
    borderWidth: 1,
    borderRadius: 4,
    backgroundColor: colors.palette.neutral200,
    borderColor: colors.palette.neutral400,
    overflow: "hidden",
  },
  inputWrapperError: { borderColor: colors.error },
  inputWrapperMultiline: { minHeight: 112 },
  noPaddingStart: { paddingStart: 0 },
  noPaddingEnd: { paddingEnd: 0 },
  input: {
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
  },
  inputDisabled: { color: colors.textDim },
  inputMultiline: { height: "auto" },
  helper: { marginTop: spacing.xs },
  helperError: { color: colors.error },
  rightAccessory: { ...$accessoryStyle, marginEnd: spacing.xs },
  leftAccessory: { ...$accessoryStyle, marginStart: spacing.xs },
});
const HELPER_ERROR = [styles.helper, styles.helperError];
