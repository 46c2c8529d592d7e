import { memo, useCallback, useEffect, useState } from "react";
import { type TextStyle, View, type ViewStyle } from "react-native";
import { AuthHeader, HiddenField, PinField, SessionEmailField, SubmitButton } from "@/components/authFields";
import { $authContent, $card, $dim, $form } from "@/components/authStyles";
import { Button } from "@/components/Button";
import { Radio, RadioGroup } from "@/components/RadioGroup";
import { Screen } from "@/components/Screen";
import { Text } from "@/components/Text";
import { TextField } from "@/components/TextField";
import { guestRequests, typedSessionEmail } from "@/context/AuthContext";
import { storeSignIn } from "@/context/session";
import { useAction } from "@/hooks/useAction";
import { useArrivalGuard } from "@/hooks/useArrivalGuard";
import { useBinding } from "@/hooks/useBinding";
import { useHandler } from "@/hooks/useHandler";
import { translate } from "@/i18n/translate";
import type { GuestScreenProps } from "@/navigators/guestNavigation";
import { colors } from "@/theme/colors";
import { authAlert, signInErrorMessage } from "@/utils/authAlert";
import { useBrandName } from "@/utils/brand";
import { useOpeningDraft } from "@/utils/openingDraft";
import { StorageKeys, useStorageString } from "@/utils/storage";

type LoginMode = "email" | "pin";

// A key typed in one field draws that field alone: the other parts of the screen get the same
// props from one key to the next (their handlers are made once), so they are not drawn again.
export function LoginScreen({ navigation }: GuestScreenProps) {
  const brand = useBrandName();
  const [organizationCode, setOrganizationCode] = useStorageString(StorageKeys.organizationCode);
  const [mode, setMode] = useState<LoginMode>("email");
  // The password and the PIN belong to this opening of the screen: a secret never outlives it.
  const secrets = useOpeningDraft({ password: "", pin: "" });
  // Asked once when the screen opens; a failed check leaves registration open.
  const [bootstrapOpen, setBootstrapOpen] = useState(true);
  const [bootstrapKnown, setBootstrapKnown] = useState(false);
  useEffect(() => {
    let shown = true;
    guestRequests
      .bootstrapOpen()
      .then(
        (open) => {
          if (shown) setBootstrapOpen(open);
        },
        () => undefined,
      )
      .finally(() => {
        if (shown) setBootstrapKnown(true);
      });
    return () => {
      shown = false;
    };
  }, []);
  // The buttons take presses once the bootstrap status is known (the box may change) and the screen
  // has been shown for a moment (the second click of a double click on the screen before).
  const armed = useArrivalGuard(bootstrapKnown);

  // The sign-in request; the checks below run first, so a refused press never shows busy.
  const signInScreen = useBinding("sign-in", null);
  const signIn = useAction(
    async (code: string | undefined) => {
      const { password, pin } = secrets.get();
      const result =
        mode === "email"
          ? await guestRequests.login(typedSessionEmail().email, password, code)
          : await guestRequests.pinLogin(pin.trim(), code);
      storeSignIn(result);
      secrets.set({ password: "", pin: "" });
    },
    signInScreen,
    // Named, so that a sign-in still going is known, busy and sent once, on every opening of the screen.
    { key: "sign-in", failed: (error) => authAlert(signInErrorMessage(error)) },
  );

  const openSession = useHandler(() => {
    const { password, pin } = secrets.get();
    if (mode === "email") {
      const { email, validationError } = typedSessionEmail();
      if (!email || !password) return authAlert(translate("auth:genericError"));
      if (validationError) return authAlert(validationError);
    } else if (pin.trim() === "") {
      return authAlert("PIN code is required");
    }
    void signIn.run((organizationCode ?? "").trim().toLowerCase() || undefined);
  });
  const register = useCallback(() => navigation.navigate("Register"), [navigation]);

  return (
    <Screen contentContainerStyle={$authContent}>
      <AuthHeader
        title={`${brand} — connexion`}
        subtitle="Staff can log in by email or PIN. Use Bootstrap admin only for the very first account."
      />

      <ModeChoice mode={mode} armed={armed} onMode={setMode} />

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
              text={secrets.text("password")}
              onSubmitEditing={openSession}
            />
          </>
        ) : (
          <PinField testID="login-pin" text={secrets.text("pin")} onSubmitEditing={openSession} />
        )}
        <SubmitButton
          testID="login-submit"
          text="Open session"
          busy={signIn.busy}
          disabled={!armed}
          onPress={openSession}
        />
        <BootstrapCard open={bootstrapOpen} armed={armed} onRegister={register} />
      </View>
    </Screen>
  );
}

const ModeChoice = memo(function ModeChoice(props: {
  mode: LoginMode;
  armed: boolean;
  onMode: (mode: LoginMode) => void;
}) {
  const { mode, armed, onMode } = props;
  return (
    <RadioGroup style={$modeRow} label="Mode de connexion">
      <ModeToggle
        label="Email login"
        selected={mode === "email"}
        disabled={!armed}
        onPress={() => onMode("email")}
      />
      <ModeToggle
        label="PIN login"
        selected={mode === "pin"}
        disabled={!armed}
        onPress={() => onMode("pin")}
      />
    </RadioGroup>
  );
});

const BootstrapCard = memo(function BootstrapCard(props: {
  open: boolean;
  armed: boolean;
  onRegister: () => void;
}) {
  return (
    <View style={$card}>
      {props.open ? (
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
            disabled={!props.armed}
            onPress={props.onRegister}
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
  );
});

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
