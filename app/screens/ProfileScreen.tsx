import { useEffect } from "react";
import { type TextStyle, View, type ViewStyle } from "react-native";
import { AuthHeader, SubmitButton } from "@/components/authFields";
import { $dim } from "@/components/authStyles";
import { Button } from "@/components/Button";
import { FieldInput } from "@/components/FieldInput";
import { ListState } from "@/components/ListState";
import { Screen } from "@/components/Screen";
import { Text } from "@/components/Text";
import { useAuth } from "@/context/AuthContext";
import { usePym } from "@/context/PymContext";
import { useBinding } from "@/hooks/useBinding";
import { hasPin, type User, withoutPinDigits } from "@/models/auth";
import { errorText, useAction, useServerLoad, useSessionClient } from "@/queries/core";
import { profileQuery, profileWrites, updateCredentials } from "@/queries/profile";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { type DraftText, useOpeningDraft } from "@/utils/formDraft";

/** The signed-in account, its password and PIN change, and logout. */
export function ProfileScreen() {
  const { currentUser, setCurrentUser, logout } = useAuth();
  const { statusMessage, refreshPrivateData } = usePym();
  // Passwords and a PIN belong to this opening of the screen: a secret never outlives it. The save
  // is named, so it is busy and sent once on every opening.
  const secrets = useOpeningDraft({ currentPassword: "", newPassword: "", newPin: "" });

  // Loaded when the screen opens and on "Refresh profile"; the loaded user is also stored as the
  // current user, so a changed role or name reaches the whole interface.
  // A load that fails (or gets no answer in time) is told as a load that failed, with "Réessayer".
  const profile = useServerLoad(profileQuery(), {
    initial: null as User | null,
    fallbackError: "Impossible de charger le profil",
  });
  const { invalidate } = useSessionClient();
  useEffect(() => {
    if (profile.data) setCurrentUser(profile.data);
  }, [profile.data, setCurrentUser]);

  const profileScreen = useBinding(currentUser?.id, null);
  const saving = useAction(
    async (password: string, pinCode: string) => {
      const typed = secrets.get();
      await updateCredentials({
        currentPassword: typed.currentPassword,
        newPassword: password || undefined,
        newPinCode: pinCode || undefined,
      });
      // What was typed since the press stays.
      const now = secrets.get();
      secrets.set({
        currentPassword: now.currentPassword === typed.currentPassword ? "" : now.currentPassword,
        newPassword: now.newPassword === typed.newPassword ? "" : now.newPassword,
        newPin: now.newPin === typed.newPin ? "" : now.newPin,
      });
      void invalidate(["profile"]);
    },
    profileScreen.refusing("Mise à jour de vos identifiants refusée"),
    {
      key: profileWrites.credentials(currentUser?.id ?? ""),
      done: () => Alert.alert("Enregistré", "Vos identifiants ont été mis à jour."),
      failed: (error) =>
        Alert.alert("Erreur", errorText(error, "Impossible de mettre à jour vos identifiants")),
    },
  );
  // The shared private load; a second press while it runs is ignored.
  const dashboard = useAction(() => refreshPrivateData(), profileScreen, {
    key: profileWrites.privateRefresh(),
  });

  function saveCredentials() {
    const { currentPassword, newPassword, newPin } = secrets.get();
    if (currentPassword.trim() === "") {
      Alert.alert(
        "Mot de passe actuel requis",
        "Saisissez votre mot de passe actuel pour confirmer le changement.",
      );
      return;
    }
    const password = newPassword.trim();
    const pinCode = newPin.trim();
    if (password === "" && pinCode === "") {
      Alert.alert("Rien à changer", "Saisissez un nouveau mot de passe et/ou un nouveau PIN.");
      return;
    }
    void saving.run(password, pinCode);
  }

  // A failed load shows the stored user.
  const loaded = profile.error === null && profile.data ? withoutPinDigits(profile.data) : null;
  const user = loaded ?? currentUser;

  return (
    <Screen contentContainerStyle={$content}>
      <AuthHeader title="Profile and session" subtitle={statusMessage} />

      <ListState load={profile} empty={false} testID="profile-load" />
      <View style={$card} testID="profile-account">
        <Text preset="bold" text={user?.fullName || "Unknown user"} />
        <Text style={$dim} text={user?.email || "-"} />
        <Text style={$dim} text={`Role: ${user?.role || "-"}`} />
        <Text style={$dim} text={`Status: ${user?.isActive ? "Active" : "Inactive"}`} />
        <Text style={$dim} text={`PIN: ${hasPin(user) ? "Set" : "Not set"}`} />
        <Text style={$dim} size="xs" text={`ID: ${user?.id || "-"}`} />
      </View>

      <Button
        testID="profile-refresh"
        text="Refresh profile"
        busy={profile.loading}
        onPress={profile.reload}
      />
      <Button
        testID="profile-refresh-dashboard"
        text="Refresh private dashboard"
        busy={dashboard.busy}
        onPress={() => void dashboard.run()}
      />

      <View style={$card}>
        <Text preset="bold" text="Sécurité" />
        <Text
          style={$dim}
          text="Changez votre mot de passe et/ou votre PIN. Le mot de passe actuel est requis."
        />
        <SecurityInput
          testID="profile-current-password"
          placeholder="Mot de passe actuel"
          text={secrets.text("currentPassword")}
          hidden
        />
        <SecurityInput
          testID="profile-new-password"
          placeholder="Nouveau mot de passe (optionnel)"
          text={secrets.text("newPassword")}
          hidden
        />
        <SecurityInput
          testID="profile-new-pin"
          placeholder="Nouveau PIN (optionnel)"
          text={secrets.text("newPin")}
        />
        <SubmitButton testID="profile-save" text="Enregistrer" busy={saving.busy} onPress={saveCredentials} />
      </View>

      <Button testID="profile-logout" preset="reversed" text="Logout" onPress={() => void logout()} />
    </Screen>
  );
}

/** An input of the security card: hidden without automatic capitals, or on the number pad (the PIN). */
function SecurityInput(props: { testID: string; placeholder: string; text: DraftText; hidden?: boolean }) {
  const { hidden, ...rest } = props;
  return (
    <FieldInput
      {...rest}
      style={$input}
      placeholderTextColor={colors.textDim}
      {...(hidden ? { secureTextEntry: true, autoCapitalize: "none" } : { keyboardType: "number-pad" })}
    />
  );
}

const $content: ViewStyle = { padding: 24, gap: 16 };
const $card: ViewStyle = {
  borderWidth: 1,
  borderColor: colors.border,
  borderRadius: 18,
  padding: 16,
  gap: 8,
};
const $input: TextStyle = {
  borderWidth: 1,
  borderColor: colors.border,
  borderRadius: 10,
  paddingHorizontal: 12,
  paddingVertical: 8,
  color: colors.text,
};
