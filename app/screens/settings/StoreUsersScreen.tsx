/** Who may work in one store. */
import { useEffect, useMemo, useState } from "react";
import { ActivityIndicator, Pressable, ScrollView, Text, TextInput, View } from "react-native";
import { useSafeAreaInsets } from "react-native-safe-area-context";
import { Dialog } from "@/components/Dialog";
import { ListState } from "@/components/ListState";
import { useAction, useBinding, useLoad, useShowing } from "@/hooks";
import type { User } from "@/models/auth";
import type { StoreUser } from "@/models/store";
import { listUsers } from "@/services/api/pymService";
import { addUserToStore, getStoreUsers, removeUserFromStore } from "@/services/api/storeService";
import { Alert } from "@/utils/Alert";
import { settingsStyles as ss } from "./settingsParts";
import { BRAND, storeStyles as styles } from "./storeStyles";

/** Who may work in one store: the access rows, with granting and revoking. */
export function StoreUsersScreen({ storeId, storeName }: { storeId: string; storeName: string }) {
  const insets = useSafeAreaInsets();
  const [tick, setTick] = useState(0);
  const reload = () => setTick((n) => n + 1);
  const lists = useLoad(
    async () => {
      const [rows, users] = await Promise.all([getStoreUsers(storeId), listUsers()]);
      return { rows: rows ?? [], users: users ?? [] };
    },
    [storeId],
    { initial: { rows: [] as StoreUser[], users: [] as User[] }, keepData: true, reloadKey: tick },
  );
  useEffect(() => {
    if (lists.error) Alert.alert("Erreur", "Impossible de charger les accès");
  }, [lists.error]);

  const [adding, setAdding] = useState(false);
  const [chosen, setChosen] = useState<User | null>(null);
  const [search, setSearch] = useState("");

  const candidates = useMemo(() => {
    const taken = new Set(lists.data.rows.map((r) => r.userId));
    const needle = search.toLowerCase();
    return lists.data.users.filter(
      (u) =>
        !taken.has(u.id) &&
        (u.fullName.toLowerCase().includes(needle) || (u.email ?? "").toLowerCase().includes(needle)),
    );
  }, [lists.data, search]);

  // The box of one adding: its answer closes it only while it is the one shown.
  const addBox = useBinding(
    useShowing(adding),
    chosen ? `Ajout de l'accès de ${chosen.fullName} refusé` : null,
  );
  const access = useBinding(storeId, null);
  const add = useAction(
    async () => {
      if (!chosen) {
        Alert.alert("Validation", "Sélectionnez un utilisateur");
        return false;
      }
      await addUserToStore(storeId, chosen.id);
      reload();
      return true;
    },
    addBox,
    {
      done: (added) => {
        if (added) setAdding(false);
      },
      failed: () => Alert.alert("Erreur", "Impossible d'ajouter cet accès"),
    },
  );
  const remove = useAction(
    async (row: StoreUser) => {
      await removeUserFromStore(storeId, row.userId);
      reload();
    },
    access,
    {
      failed: () => Alert.alert("Erreur", "Impossible de retirer l'accès"),
      refusal: (row) => `Retrait de l'accès de ${row.user?.fullName ?? row.userId} refusé`,
    },
  );
  const revoke = (row: StoreUser) => {
    if (remove.busy || lists.loading) return;
    const who = row.user?.fullName ?? row.userId;
    Alert.alert("Retirer l'accès ?", `${who} n'aura plus accès à ${storeName}.`, [
      { text: "Annuler", style: "cancel" },
      { text: "Retirer", style: "destructive", onPress: () => void remove.run(row) },
    ]);
  };

  // At opening and after every change the list is read again under a full-page spinner, so a row
  // about to change cannot be pressed a second time.
  if (lists.loading || remove.busy)
    return (
      <View style={[styles.cream, styles.centerPage]}>
        <ActivityIndicator color={BRAND} />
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
              setChosen(null);
              setSearch("");
              setAdding(true);
            }}
          >
            <Text style={ss.redButtonText}>+ Ajouter</Text>
          </Pressable>
        </View>
        <ListState
          load={lists}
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
              disabled={add.busy}
              onPress={() => void add.run()}
            >
              {add.busy ? <ActivityIndicator color={BRAND} /> : <Text style={styles.barSave}>Ajouter</Text>}
            </Pressable>
          </View>
          <View style={styles.editorBody}>
            <Text style={styles.label}>Rechercher un utilisateur</Text>
            <TextInput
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
                {candidates.length === 0 ? (
                  <Text style={styles.muted}>
                    {lists.data.users.length === 0 ? "Chargement…" : "Aucun utilisateur disponible"}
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
