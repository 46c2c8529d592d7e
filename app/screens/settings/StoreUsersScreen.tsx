/** Who may work in one store. */
import { useMemo, useState } from "react";
import { ActivityIndicator, Pressable, ScrollView, Text, View } from "react-native";
import { useSafeAreaInsets } from "react-native-safe-area-context";
import { Dialog } from "@/components/Dialog";
import { FieldInput } from "@/components/FieldInput";
import { ListState } from "@/components/ListState";
import { useBinding } from "@/hooks";
import type { User } from "@/models/auth";
import type { StoreUser } from "@/models/store";
import { refusalText, useAction, useServerLoad, useSessionClient } from "@/queries/core";
import { settingsWrites, storeUsersQuery, usersQuery } from "@/queries/settings";
import { Alert } from "@/utils/Alert";
import { useDraft, useDraftValue } from "@/utils/formDraft";
import { settingsStyles as ss } from "./settingsParts";
import { BRAND, storeStyles as styles } from "./storeStyles";

/** Who may work in one store: the access rows, with granting and revoking. */
export function StoreUsersScreen({ storeId, storeName }: { storeId: string; storeName: string }) {
  const insets = useSafeAreaInsets();
  const rowsLoad = useServerLoad(storeUsersQuery(storeId), {
    initial: [] as StoreUser[],
    fallbackError: "Impossible de charger les accès",
  });
  const usersLoad = useServerLoad(usersQuery, { initial: [] as User[], keepData: true });
  const lists = { data: { rows: rowsLoad.data, users: usersLoad.data } };
  const client = useSessionClient();
  const reload = () => client.invalidate(storeUsersQuery(storeId).key);

  const [adding, setAdding] = useState(false);
  // The user chosen is kept in the session's store under the store's adding, like its run: the box
  // opened again while an adding is on its way shows whom it adds.
  const draft = useDraft<{ chosen: User | null; search: string }>(["storeAccess", storeId, "add"], {
    chosen: null,
    search: "",
  });
  const { chosen, search } = useDraftValue(draft, (form) => form);
  const setChosen = (user: User | null) => draft.set({ chosen: user });
  const setSearch = (text: string) => draft.set({ search: text });

  const candidates = useMemo(() => {
    const taken = new Set(lists.data.rows.map((r) => r.userId));
    const needle = search.toLowerCase();
    return lists.data.users.filter(
      (u) =>
        !taken.has(u.id) &&
        (u.fullName.toLowerCase().includes(needle) || (u.email ?? "").toLowerCase().includes(needle)),
    );
  }, [lists.data, search]);

  // An adding belongs to the store's access rows: the box opened again while it runs shows that
  // same adding (its choice is kept), so its answer closes whichever opening of the box is shown.
  const addingTo = useBinding(storeId, () => {
    const sent = draft.get().chosen;
    return sent ? `Ajout de l'accès de ${sent.fullName} refusé` : null;
  });
  const access = useBinding(storeId, null);
  const add = useAction(
    async () => {
      const sent = draft.get().chosen;
      if (!sent) {
        Alert.alert("Validation", "Sélectionnez un utilisateur");
        return false;
      }
      await settingsWrites.addUserToStore(storeId, sent.id);
      draft.clearSent({ chosen: sent });
      await reload();
      return true;
    },
    addingTo,
    {
      key: ["storeAccess", storeId, "add"],
      done: (added) => {
        if (added) setAdding(false);
      },
      failed: (refusal) => Alert.alert("Erreur", refusalText(refusal, "Impossible d'ajouter cet accès")),
      // The access may have been given: the rows say whether it was.
      lost: () => reload(),
    },
  );
  const remove = useAction(
    async (row: StoreUser) => {
      await settingsWrites.removeUserFromStore(storeId, row.userId);
      await reload();
    },
    access,
    {
      key: ["storeAccess", storeId, "remove"],
      lost: () => reload(),
      failed: (refusal) => Alert.alert("Erreur", refusalText(refusal, "Impossible de retirer l'accès")),
      refusal: (row) => `Retrait de l'accès de ${row.user?.fullName ?? row.userId} refusé`,
    },
  );
  const revoke = (row: StoreUser) => {
    if (remove.busy || rowsLoad.loading) return;
    const who = row.user?.fullName ?? row.userId;
    Alert.alert("Retirer l'accès ?", `${who} n'aura plus accès à ${storeName}.`, [
      { text: "Annuler", style: "cancel" },
      { text: "Retirer", style: "destructive", onPress: () => void remove.run(row) },
    ]);
  };

  // At opening and after every change the list is read again under a full-page spinner, so a row
  // about to change cannot be pressed a second time.
  if ((rowsLoad.loading && !rowsLoad.loaded) || remove.busy)
    return (
      <View style={[styles.cream, styles.centerPage]}>
        <ActivityIndicator accessibilityLabel="En cours" color={BRAND} />
      </View>
    );

  return (
    <View style={[styles.cream, { paddingTop: insets.top }]} testID="store-users">
      <ScrollView contentContainerStyle={styles.editorBody}>
        <View style={styles.accessHead}>
          <Text style={styles.accessTitle}>{`Accès — ${storeName}`}</Text>
          <Pressable
            accessibilityRole="button"
            testID="store-users-add"
            style={styles.brandButton}
            onPress={() => {
              // An adding on its way keeps its choice: the box shows whom it adds.
              if (!add.busy) draft.reset();
              setAdding(true);
            }}
          >
            <Text style={ss.redButtonText}>+ Ajouter</Text>
          </Pressable>
        </View>
        <ListState
          load={rowsLoad}
          empty={lists.data.rows.length === 0}
          emptyText={<Text style={styles.muted}>Aucun accès configuré.</Text>}
          testID="store-users-list"
        >
          {lists.data.rows.map((row) => {
            const role = row.user?.role ?? "STAFF";
            return (
              <View key={row.userId} style={styles.accessCard}>
                <View style={styles.flex}>
                  <Text style={styles.bold}>{row.user?.fullName ?? row.userId}</Text>
                  <Text style={styles.muted}>{row.user?.email ?? ""}</Text>
                </View>
                <Text style={[styles.role, role === "ADMIN" && styles.roleAdmin]}>{role}</Text>
                <Pressable
                  accessibilityRole="button"
                  accessibilityLabel={`Retirer l'accès de ${row.user?.fullName ?? row.userId}`}
                  style={styles.dangerOutline}
                  onPress={() => revoke(row)}
                >
                  <Text style={styles.danger}>Retirer</Text>
                </Pressable>
              </View>
            );
          })}
        </ListState>
      </ScrollView>
      <Dialog visible={adding} animationType="slide" onRequestClose={() => setAdding(false)}>
        <View style={[styles.cream, { paddingTop: insets.top }]}>
          <View style={styles.bar}>
            <Pressable accessibilityRole="button" onPress={() => setAdding(false)}>
              <Text style={styles.barSide}>Annuler</Text>
            </Pressable>
            <Text accessibilityRole="header" style={styles.barTitle}>
              Ajouter un accès
            </Text>
            <Pressable
              accessibilityRole="button"
              testID="store-users-confirm"
              accessibilityLabel="Ajouter"
              accessibilityState={{ disabled: add.busy, busy: add.busy }}
              disabled={add.busy}
              onPress={() => void add.run()}
            >
              {add.busy ? (
                <ActivityIndicator accessibilityLabel="En cours" color={BRAND} />
              ) : (
                <Text style={styles.barSave}>Ajouter</Text>
              )}
            </Pressable>
          </View>
          <View style={styles.editorBody}>
            <Text style={styles.label}>Rechercher un utilisateur</Text>
            <FieldInput
              accessibilityLabel="Rechercher un utilisateur"
              placeholder="Nom ou email…"
              autoCapitalize="none"
              autoCorrect={false}
              value={search}
              onChangeText={setSearch}
              style={styles.input}
            />
            {chosen ? (
              <View style={styles.accessCard}>
                <View style={styles.flex}>
                  <Text style={styles.bold}>{chosen.fullName}</Text>
                  <Text style={styles.muted}>{chosen.email}</Text>
                </View>
                <Pressable
                  accessibilityRole="button"
                  accessibilityLabel="Retirer le choix"
                  onPress={() => setChosen(null)}
                >
                  <Text style={styles.muted}>✕</Text>
                </Pressable>
              </View>
            ) : (
              <ScrollView style={styles.candidates}>
                <ListState
                  load={usersLoad}
                  empty={false}
                  failure="Comptes indisponibles"
                  testID="store-users-candidates"
                />
                {candidates.length === 0 ? (
                  <Text style={styles.muted}>
                    {usersLoad.loading && !usersLoad.loaded ? "Chargement…" : "Aucun utilisateur disponible"}
                  </Text>
                ) : (
                  candidates.map((u) => (
                    <Pressable
                      key={u.id}
                      accessibilityRole="button"
                      style={styles.candidate}
                      onPress={() => {
                        setChosen(u);
                        setSearch("");
                      }}
                    >
                      <Text style={styles.bold}>{u.fullName}</Text>
                      <Text style={styles.muted}>{u.email}</Text>
                    </Pressable>
                  ))
                )}
              </ScrollView>
            )}
          </View>
        </View>
      </Dialog>
    </View>
  );
}
