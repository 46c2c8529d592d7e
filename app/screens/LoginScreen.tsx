import { useState } from "react";
import { type TextStyle, View, type ViewStyle } from "react-native";
import { AuthHeader, HiddenField, PinField, SessionEmailField, SubmitButton } from "@/components/authFields";
import { $authContent, $card, $dim, $form } from "@/components/authStyles";
import { Button } from "@/components/Button";
import { Radio, RadioGroup } from "@/components/RadioGroup";
import { Screen } from "@/components/Screen";
import { Text } from "@/components/Text";
import { TextField } from "@/components/TextField";
import { guestRequests, useAuth } from "@/context/AuthContext";
import { storeSignIn } from "@/context/session";
import { useAction } from "@/hooks/useAction";
import { useArrivalGuard } from "@/hooks/useArrivalGuard";
import { useBinding } from "@/hooks/useBinding";
import { useLoad } from "@/hooks/useLoad";
import { translate } from "@/i18n/translate";
import type { GuestScreenProps } from "@/navigators/guestNavigation";
import { colors } from "@/theme/colors";
import { authAlert, authErrorMessage } from "@/utils/authAlert";
import { useBrandName } from "@/utils/brand";
import { StorageKeys, useStorageString } from "@/utils/storage";

type LoginMode = "email" | "pin";

export function LoginScreen({ navigation }: GuestScreenProps) {
  const { authEmail, validationError } = useAuth();
  const brand = useBrandName();
  const [organizationCode, setOrganizationCode] = useStorageString(StorageKeys.organizationCode);
  const [mode, setMode] = useState<LoginMode>("email");
  const [password, setPassword] = useState("");
  const [pin, setPin] = useState("");
  // Asked once when the screen opens; a failed check leaves registration open.
  const bootstrap = useLoad(guestRequests.bootstrapOpen, [], { initial: true });
  const bootstrapOpen = bootstrap.data;
  // The buttons take presses once the bootstrap status is known (the box may change) and the screen
  // has been shown for a moment (the second click of a double click on the screen before).
  const armed = useArrivalGuard(!bootstrap.loading);

  // The sign-in request; the checks below run first, so a refused press never shows busy.
  const signInScreen = useBinding("sign-in", null);
  const signIn = useAction(
    async (code: string | undefined) => {
      const result =
        mode === "email"
          ? await guestRequests.login(authEmail ?? "", password, code)
          : await guestRequests.pinLogin(pin.trim(), code);
      storeSignIn(result);
      setPassword("");
      setPin("");
    },
    signInScreen,
    { failed: (error) => authAlert(authErrorMessage(error)) },
  );

  function openSession() {
    if (mode === "email") {
      if (!authEmail || !password) return authAlert(translate("auth:genericError"));
      if (validationError) return authAlert(validationError);
    } else if (pin.trim() === "") {
      return authAlert("PIN code is required");
    }
    void signIn.run((organizationCode ?? "").trim().toLowerCase() || undefined);
  }

  return (
    <Screen contentContainerStyle={$authContent}>
      <AuthHeader
        title={`${brand} — connexion`}
        subtitle="Staff can log in by email or PIN. Use Bootstrap admin only for the very first account."
      />

      <RadioGroup style={$modeRow} label="Mode de connexion">
        <ModeToggle
          label="Email login"
          selected={mode === "email"}
          disabled={!armed}
          onPress={() => setMode("email")}
        />
        <ModeToggle
          label="PIN login"
          selected={mode === "pin"}
          disabled={!armed}
          onPress={() => setMode("pin")}
        />
      </RadioGroup>

      <View style={$form}>
        <TextField
          testID="login-organization"
          label="Code organisation"
          helper="Fourni par votre administrateur."
          placeholder="ex : mon-restaurant"
          value={organizationCode ?? ""}
          onChangeText={setOrganizationCode}
          autoCapitalize="none"
          autoCorrect={false}
        />
        {mode === "email" ? (
          <>
            <SessionEmailField testID="login-email" placeholder="caisse@exemple.mg" />
            <HiddenField
              testID="login-password"
              labelTx="auth:password"
              placeholder="••••••••"
              value={password}
              onChangeText={setPassword}
              onSubmitEditing={openSession}
            />
          </>
        ) : (
          <PinField testID="login-pin" value={pin} onChangeText={setPin} onSubmitEditing={openSession} />
        )}
        <SubmitButton
          testID="login-submit"
          text="Open session"
          busy={signIn.busy}
          disabled={!armed}
          onPress={openSession}
        />
        <View style={$card}>
          {bootstrapOpen ? (
            <>
              <Text preset="bold" text="Need the first admin account?" />
              <Text
                style={$dim}
                text="Use the bootstrap flow once, then create every other Admin or Staff account from the admin workspace."
              />
              <Button
                testID="bootstrap-admin"
                preset="default"
                text="Bootstrap admin"
                disabled={!armed}
                onPress={() => navigation.navigate("Register")}
              />
            </>
          ) : (
            <>
              <Text preset="bold" text="Bootstrap admin unavailable" />
              <Text
                style={$dim}
                text="An admin already exists for this workspace. Ask your admin to create your staff account."
              />
            </>
          )}
        </View>
      </View>
    </Screen>
  );
}

function ModeToggle(props: { label: string; selected: boolean; disabled: boolean; onPress: () => void }) {
  return (
    <Radio
      chosen={props.selected}
      aria-disabled={props.disabled}
      disabled={props.disabled}
      onPress={props.onPress}
      style={[$toggle, props.selected && $toggleSelected]}
    >
      <Text style={$toggleText} text={props.label} />
    </Radio>
  );
}

const $modeRow: ViewStyle = { flexDirection: "row", gap: 12 };
const $toggle: ViewStyle = {
  flex: 1,
  borderWidth: 1,
  borderColor: colors.border,
  borderRadius: 12,
  paddingVertical: 12,
  paddingHorizontal: 16,
  alignItems: "center",
  // White while not chosen: the page itself is light grey, so the chosen one's grey shows against it.
  backgroundColor: colors.palette.neutral100,
};
const $toggleSelected: ViewStyle = { backgroundColor: colors.palette.neutral200 };
const $toggleText: TextStyle = { textAlign: "center" };
