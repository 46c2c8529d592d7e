import { View } from "react-native";
import { AuthHeader, HiddenField, PinField, SessionEmailField, SubmitButton } from "@/components/authFields";
import { $authContent, $form } from "@/components/authStyles";
import { Button } from "@/components/Button";
import { Screen } from "@/components/Screen";
import { TextField } from "@/components/TextField";
import { guestRequests, typedSessionEmail } from "@/context/AuthContext";
import { storeRegistration, storeSignIn } from "@/context/session";
import { useAction } from "@/hooks/useAction";
import { useArrivalGuard } from "@/hooks/useArrivalGuard";
import { useBinding } from "@/hooks/useBinding";
import { translate } from "@/i18n/translate";
import type { GuestScreenProps } from "@/navigators/guestNavigation";
import { authAlert, authErrorMessage } from "@/utils/authAlert";
import { useOpeningDraft } from "@/utils/openingDraft";

const BOOTSTRAP_CLOSED = "bootstrap admin is no longer available";

/** What a press says of the account an earlier press made, whose answer was lost. */
export const registeredText = (email: string) => `Le compte administrateur ${email} est créé.`;

/** An example password of twelve characters: capitals, lower-case letters, digits and a symbol. */
export const EXAMPLE_PASSWORD = "Brunora#2026";

export function RegisterScreen({ navigation }: GuestScreenProps) {
  // The form carries a password: it belongs to this opening of the screen, and never outlives it.
  // Its creation is named, so it is known, busy and sent once, on every opening.
  const form = useOpeningDraft({ fullName: "", password: "", confirmation: "", pin: "" });
  // Its buttons take presses once the screen has been shown for a moment.
  const armed = useArrivalGuard();

  const registerScreen = useBinding("register", "Création du compte administrateur refusée");
  const creation = useAction(
    async () => {
      const { fullName, password, pin } = form.get();
      const email = typedSessionEmail().email;
      const { result, readBack } = await guestRequests.register({
        fullName: fullName.trim(),
        email,
        password,
        pinCode: pin.trim() || undefined,
      });
      if (readBack) {
        // Made by an earlier press whose answer was lost: told, and its session opened.
        storeSignIn(result);
        authAlert(registeredText(email));
        return;
      }
      storeRegistration(result);
    },
    registerScreen,
    {
      // Known on every opening of the screen while it runs.
      key: "register",
      failed: (error) => {
        const text = authErrorMessage(error);
        if (text.toLowerCase().includes(BOOTSTRAP_CLOSED)) {
          authAlert(
            "An admin already exists. Please go back and sign in, or ask your admin to create your staff account.",
          );
          navigation.popTo("Login");
        } else {
          authAlert(text);
        }
      },
    },
  );

  function createAdmin() {
    const { fullName, password, confirmation } = form.get();
    const { email, validationError } = typedSessionEmail();
    if (!fullName.trim() || !email || !password) return authAlert(translate("auth:genericError"));
    if (validationError) return authAlert(validationError);
    if (password !== confirmation) return authAlert(translate("auth:passwordMismatch"));
    void creation.run();
  }

  return (
    <Screen contentContainerStyle={$authContent}>
      <AuthHeader
        title="Bootstrap the first admin"
        subtitle="This flow is reserved for the first administrator. After that, all accounts are created from the admin console."
      />
      <View style={$form}>
        <TextField
          testID="register-full-name"
          label="Full name"
          placeholder="Hery Rakoto"
          text={form.text("fullName")}
          autoCapitalize="words"
        />
        <SessionEmailField testID="register-email" placeholder="admin@exemple.mg" />
        <HiddenField
          testID="register-password"
          labelTx="auth:password"
          placeholder={EXAMPLE_PASSWORD}
          text={form.text("password")}
        />
        <HiddenField
          testID="register-confirm-password"
          labelTx="auth:confirmPassword"
          placeholder={EXAMPLE_PASSWORD}
          text={form.text("confirmation")}
        />
        <PinField testID="register-pin" text={form.text("pin")} />
        <SubmitButton
          testID="register-submit"
          text="Create admin"
          busy={creation.busy}
          disabled={!armed}
          onPress={createAdmin}
        />
        <Button
          testID="register-back"
          preset="default"
          text="Back to login"
          disabled={!armed}
          onPress={() => navigation.popTo("Login")}
        />
      </View>
    </Screen>
  );
}
