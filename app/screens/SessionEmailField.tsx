import { TextField } from "@/components/TextField";
import { useAuth } from "@/context/AuthContext";

/**
 * The e-mail field of the sign-in and registration forms: the session's typed e-mail, stored on
 * every keystroke, with its check shown as the helper in the error state.
 */
export function SessionEmailField(props: { testID: string; placeholder: string }) {
  const { authEmail, setAuthEmail, validationError } = useAuth();
  return (
    <TextField
      testID={props.testID}
      labelTx="auth:email"
      placeholder={props.placeholder}
      value={authEmail ?? ""}
      onChangeText={setAuthEmail}
      keyboardType="email-address"
      autoCapitalize="none"
      autoCorrect={false}
      helper={validationError || undefined}
      status={validationError ? "error" : undefined}
    />
  );
}
