import { memo } from "react";
import { View } from "react-native";
import { sessionEmailText, useSessionEmailError } from "@/context/AuthContext";
import type { TxKeyPath } from "@/i18n/translate";
import type { DraftText } from "@/utils/formDraft";
import { $dim, $header, $heading } from "./authStyles";
import { Button } from "./Button";
import { Text } from "./Text";
import { TextField } from "./TextField";

/**
 * The header block, fields and submit button shared by the sign-in, registration and profile
 * screens. Each is drawn again only when its props change, not at every key typed beside it.
 */

/** The heading in the text colour with its dim line below. */
export const AuthHeader = memo(function AuthHeader(props: { title: string; subtitle: string }) {
  return (
    <View style={$header}>
      <Text preset="heading" style={$heading} text={props.title} />
      <Text style={$dim} text={props.subtitle} />
    </View>
  );
});

/**
 * The session's typed e-mail, stored on every keystroke, with its check shown as the helper in
 * the error state. A key draws it again only when it changes the check.
 */
export const SessionEmailField = memo(function SessionEmailField(props: {
  testID: string;
  placeholder: string;
}) {
  const validationError = useSessionEmailError();
  return (
    <TextField
      testID={props.testID}
      labelTx="auth:email"
      placeholder={props.placeholder}
      text={sessionEmailText}
      keyboardType="email-address"
      autoCapitalize="none"
      autoCorrect={false}
      helper={validationError || undefined}
      status={validationError ? "error" : undefined}
    />
  );
});

interface FieldProps {
  testID: string;
  /** The form's text (`useOpeningDraft`): a password never outlives its screen. */
  text: DraftText;
  /** Enter in the field: the last field of a form presses its main button. */
  onSubmitEditing?: () => void;
}

/** A password entry: hidden, no automatic capitals or correction. */
export function HiddenField(props: FieldProps & { labelTx: TxKeyPath; placeholder: string }) {
  return <TextField {...props} secureTextEntry autoCapitalize="none" autoCorrect={false} />;
}

/** "PIN code" on the number pad. */
export function PinField(props: FieldProps) {
  return <TextField {...props} label="PIN code" placeholder="0000" keyboardType="number-pad" />;
}

/** The form's main button: "..." and disabled while its request runs. */
export const SubmitButton = memo(function SubmitButton(props: {
  testID: string;
  text: string;
  busy: boolean;
  /** Takes no press without being busy (a screen that has just appeared). */
  disabled?: boolean;
  onPress: () => void;
}) {
  return (
    <Button
      testID={props.testID}
      preset="reversed"
      text={props.text}
      busy={props.busy}
      disabled={props.disabled}
      onPress={props.onPress}
    />
  );
});
