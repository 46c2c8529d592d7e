/** "Comptes staff & admin": creating accounts and switching them on and off. */
import { useRef, useState } from "react";
import { Pressable, StyleSheet, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { useBinding } from "@/hooks";
import type { User } from "@/models/auth";
import { errorText, useAction, useIntent, useServerLoad, useSessionClient } from "@/queries/core";
import { settingsWrites, usersQuery } from "@/queries/settings";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";
import { type AccountForm, accountBody, EMPTY_ACCOUNT } from "./accountRules";
import { Choice, SaveButton, SettingsField, settingsStyles as ss } from "./settingsParts";

const CREATE_KEY = ["account", "new", "create"] as const;

export function AccountsSection() {
  const usersLoad = useServerLoad(usersQuery, { initial: [] as User[], keepData: true });
  const users = usersLoad.data;
  const client = useSessionClient();
  const onChanged = () => client.invalidate(usersQuery.key);
  const [form, setForm] = useState<AccountForm>(EMPTY_ACCOUNT);
  const [error, setError] = useState("");
  const field = (key: Exclude<keyof AccountForm, "role">) => ({
    value: form[key],
    onChange: (value: string) => setForm((f) => ({ ...f, [key]: value })),
  });

  const typed = useRef(form);
  typed.current = form;
  const section = useBinding("accounts", `Création du compte ${form.email.trim()} refusée`);
  // The account's creation keeps its intent while the section is folded or the screen left; after a
  // lost answer the next press reads back what was recorded.
  const intent = useIntent(CREATE_KEY, {
    recorded: (answer) => {
      const made = (answer as { result?: { email?: string } } | null)?.result?.email ?? form.email.trim();
      Alert.alert(brandName(), `Le compte ${made} est créé.`);
      void onChanged();
    },
  });
  const create = useAction(
    async () => {
      setError("");
      const sent = form;
      const checked = accountBody(sent);
      if (!checked.ok) {
        setError(checked.message);
        return null;
      }
      let recorded = true;
      await intent.send(checked.body, (key) => {
        recorded = false;
        return settingsWrites.createUser(checked.body, key);
      });
      await onChanged();
      // Read back as recorded: that was told already.
      return recorded ? null : sent;
    },
    section,
    {
      key: CREATE_KEY,
      done: (sent) => {
        if (!sent) return;
        // What was typed since the press stays.
        if (typed.current === sent) setForm((f) => ({ ...EMPTY_ACCOUNT, role: f.role }));
        Alert.alert(brandName(), "Compte créé.");
      },
      failed: (thrown) => setError(errorText(thrown, "Erreur")),
    },
  );

  const flip = useAction(
    async (user: User) => {
      await settingsWrites.updateUser(user.id, { isActive: !user.isActive });
      await onChanged();
    },
    section,
    {
      key: (user) => ["account", user.id, "active"],
      failed: (thrown) => Alert.alert("Erreur", errorText(thrown, "")),
      // It sets the account active or not, as the row showed it: sent again, it lands the same.
      sets: () => client.readBack(usersQuery.key),
      refusal: (user) => `Modification du compte ${user.fullName} refusée`,
    },
  );

  return (
    <View style={styles.gap}>
      <SettingsField label="Nom complet" testID="account-fullName" {...field("fullName")} />
      <SettingsField label="Email" testID="account-email" {...field("email")} />
      <SettingsField label="Mot de passe" testID="account-password" secureTextEntry {...field("password")} />
      <SettingsField
        label="Code PIN (optionnel)"
        testID="account-pin"
        keyboardType="numeric"
        {...field("pinCode")}
      />
      <Choice
        label="Rôle"
        showLabel
        options={[
          { value: "STAFF", label: "Staff" },
          { value: "ADMIN", label: "Admin" },
        ]}
        value={form.role}
        onChange={(role) => setForm((f) => ({ ...f, role }))}
      />
      {error ? <Text style={ss.error}>{error}</Text> : null}
      <SaveButton
        label="Créer le compte"
        testID="account-create"
        busy={create.busy}
        onPress={() => void create.run()}
      />
      <ListState load={usersLoad} empty={false} failure="Comptes indisponibles" testID="accounts">
        {users.map((u) => (
          <View key={u.id} style={styles.row}>
            <View style={styles.flex}>
              <Text style={styles.bold}>{`${u.fullName} · ${u.role}`}</Text>
              <Text style={ss.grey}>{`${u.email} · ${u.isActive ? "Actif" : "Inactif"}`}</Text>
            </View>
            <Pressable
              accessibilityRole="button"
              accessibilityState={{ disabled: flip.pendingFor(u) }}
              disabled={flip.pendingFor(u)}
              style={[ss.outline, flip.pendingFor(u) && styles.off]}
              onPress={() => void flip.run(u)}
            >
              <Text style={ss.outlineText}>{u.isActive ? "Désactiver" : "Activer"}</Text>
            </Pressable>
          </View>
        ))}
      </ListState>
    </View>
  );
}

const styles = StyleSheet.create({
  gap: { gap: 12 },
  flex: { flex: 1 },
  row: {
    flexDirection: "row",
    alignItems: "center",
    gap: 10,
    borderTopWidth: 1,
    borderTopColor: colors.palette.gray100,
    paddingTop: 10,
  },
  bold: { fontWeight: "700", color: colors.palette.gray900 },
  off: { opacity: 0.5 },
});
