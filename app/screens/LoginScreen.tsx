import type { NativeStackScreenProps } from "@react-navigation/native-stack";
import { useEffect, useState } from "react";
import { Pressable, type TextStyle, View, type ViewStyle } from "react-native";
import { Button } from "@/components/Button";
import { Screen } from "@/components/Screen";
import { Text } from "@/components/Text";
import { TextField } from "@/components/TextField";
import { useAuth } from "@/context/AuthContext";
import { storeSignIn } from "@/context/session";
import { translate } from "@/i18n/translate";
import type { AppStackParamList } from "@/navigators/AppNavigator";
import { errorText } from "@/services/api/api";
import { authService } from "@/services/api/authService";
import { getBootstrapStatus } from "@/services/api/pymService";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { useBrandName } from "@/utils/brand";
import { StorageKeys, useStorageString } from "@/utils/storage";
import { AuthHeader, HiddenField, PinField, SessionEmailField, SubmitButton } from "./authFields";
import { $authContent, $card, $dim, $form } from "./authStyles";

type LoginMode = "email" | "pin";

/** Every alert of the sign-in and registration screens: the app's name as title, one "OK". */
export function authAlert(message: string, onPress?: () => void): void {
  Alert.alert(translate("common:appName"), message, [{ text: "OK", onPress }]);
}

export function errorMessage(error: unknown): string {
  return errorText(error, translate("auth:genericError"));
}

export function LoginScreen({ navigation }: NativeStackScreenProps<AppStackParamList, "Login">) {
  const { authEmail, validationError } = useAuth();
  const brand = useBrandName();
  const [organizationCode, setOrganizationCode] = useStorageString(StorageKeys.organizationCode);
  const [mode, setMode] = useState<LoginMode>("email");
  const [password, setPassword] = useState("");
  const [pin, setPin] = useState("");
  const [busy, setBusy] = useState(false);
  const [bootstrapOpen, setBootstrapOpen] = useState(true);

  useEffect(() => {
    let active = true;
    getBootstrapStatus().then(
      (status) => {
        if (active) setBootstrapOpen(status?.bootstrapEnabled === true);
      },
      () => {
        // a failed check leaves registration open
      },
    );
    return () => {
      active = false;
    };
  }, []);

  async function openSession() {
    if (mode === "email") {
      if (!authEmail || !password) return authAlert(translate("auth:genericError"));
      if (validationError) return authAlert(validationError);
    } else if (pin.trim() === "") {
      return authAlert("PIN code is required");
    }
    setBusy(true);
    const code = (organizationCode ?? "").trim().toLowerCase() || undefined;
    try {
      const result =
        mode === "email"
          ? await authService.login(authEmail ?? "", password, code)
          : await authService.pinLogin(pin.trim(), code);
      storeSignIn(result);
      setPassword("");
      setPin("");
    } catch (error) {
      authAlert(errorMessage(error));
    } finally {
      setBusy(false);
    }
  }

  return (
    <Screen contentContainerStyle={$authContent}>
      <AuthHeader
        title={`${brand} — connexion`}
        subtitle="Staff can log in by email or PIN. Use Bootstrap admin only for the very first account."
      />

      <View style={$modeRow}>
        <ModeToggle label="Email login" selected={mode === "email"} onPress={() => setMode("email")} />
        <ModeToggle label="PIN login" selected={mode === "pin"} onPress={() => setMode("pin")} />
      </View>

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
            />
          </>
        ) : (
          <PinField testID="login-pin" value={pin} onChangeText={setPin} />
        )}
        <SubmitButton testID="login-submit" text="Open session" busy={busy} onPress={openSession} />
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

function ModeToggle(props: { label: string; selected: boolean; onPress: () => void }) {
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityState={{ selected: props.selected }}
      onPress={props.onPress}
      style={[$toggle, props.selected && $toggleSelected]}
    >
      <Text style={$toggleText} text={props.label} />
    </Pressable>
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
};
const $toggleSelected: ViewStyle = { backgroundColor: colors.palette.neutral200 };
const $toggleText: TextStyle = { textAlign: "center" };
