/** The stores of the organisation: the list section, the store editor and the store access view. */
import { useEffect, useMemo, useState } from "react";
import {
  ActivityIndicator,
  Pressable,
  ScrollView,
  StyleSheet,
  Switch,
  Text,
  TextInput,
  View,
} from "react-native";
import { useSafeAreaInsets } from "react-native-safe-area-context";
import { Dialog } from "@/components/Dialog";
import { ListState } from "@/components/ListState";
import { useAction, useBinding, useLoad, useShowing } from "@/hooks";
import type { User } from "@/models/auth";
import type { BusinessHours, ClosedDate, Store, StoreUser } from "@/models/store";
import { listUsers } from "@/services/api/pymService";
import {
  addStoreClosedDate,
  addUserToStore,
  createStore,
  deleteStore,
  getStore,
  getStoreUsers,
  listStores,
  removeStoreClosedDate,
  removeUserFromStore,
  updateStore,
  upsertStoreBusinessHours,
} from "@/services/api/storeService";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { RED, settingsStyles as ss } from "./settingsParts";
import { DAY_NAMES, type DetailState, defaultWeek, isClosedDateText, planStoreSave } from "./storeRules";

const CREAM = colors.palette.cream50;
const BRAND = colors.palette.brick500;
const INK = colors.palette.cocoa900;
const MUTED = colors.palette.cocoa500;
const BORDER = colors.palette.sand200;
const DANGER = colors.palette.coral500;

/** The section's body: the stores listed again each time the section opens (`reloadKey`). */
export function StoresSection({
  reloadKey,
  activeStoreId,
  onEdit,
  onAccess,
}: {
  reloadKey: number;
  activeStoreId: string | null;
  onEdit: (store: Store | null) => void;
  onAccess: (store: Store) => void;
}) {
  const stores = useLoad(listStores, [], { initial: [] as Store[], keepData: true, reloadKey });
  const section = useBinding("stores", null);
  const remove = useAction(
    async (store: Store) => {
      await deleteStore(store.id);
      stores.reload();
    },
    section,
    {
      failed: () => Alert.alert("Erreur", "Impossible (des commandes y sont peut-être liées)"),
      refusal: (store) => `Suppression du magasin ${store.name} refusée`,
    },
  );
  const askRemove = (store: Store) => {
    if (store.id === activeStoreId) {
      Alert.alert(
        "Suppression impossible",
        "C'est le magasin actif de cette caisse : choisissez-en un autre d'abord.",
      );
      return;
    }
    Alert.alert("Supprimer ?", `"${store.name}" sera supprimé.`, [
      { text: "Annuler", style: "cancel" },
      { text: "Supprimer", style: "destructive", onPress: () => void remove.run(store) },
    ]);
  };

  return (
    <View style={styles.gap}>
      <Pressable
        accessibilityRole="button"
        testID="store-new"
        style={ss.redButton}
        onPress={() => onEdit(null)}
      >
        <Text style={ss.redButtonText}>+ Nouveau magasin</Text>
      </Pressable>
      <ListState
        load={{ ...stores, loading: stores.loading }}
        empty={stores.loading || stores.data.length === 0}
        emptyText={
          <Text style={[ss.grey, styles.center]}>Aucun magasin. Appuyez sur "+ Nouveau magasin".</Text>
        }
        keepOnFailure
        spinnerColor={RED}
        testID="stores"
      >
        {stores.data.map((store) => (
          <View key={store.id} style={styles.storeCard} testID={`store-card-${store.name}`}>
            <View style={ss.row}>
              <Text style={styles.storeName}>{store.name}</Text>
              {store.isActive === false ? <Text style={styles.badge}>Inactif</Text> : null}
            </View>
            {store.address ? <Text style={ss.grey}>{store.address}</Text> : null}
            {store.phone ? <Text style={ss.grey}>{store.phone}</Text> : null}
            <View style={ss.row}>
              <Pressable accessibilityRole="button" style={ss.outline} onPress={() => onEdit(store)}>
                <Text style={ss.outlineText}>Modifier</Text>
              </Pressable>
              <Pressable accessibilityRole="button" style={ss.outline} onPress={() => onAccess(store)}>
                <Text style={ss.outlineText}>Equipe</Text>
              </Pressable>
              <Pressable
                accessibilityRole="button"
                disabled={remove.busy}
                style={[ss.outline, ss.danger]}
                onPress={() => askRemove(store)}
              >
                <Text style={[ss.outlineText, ss.dangerText]}>Supprimer</Text>
              </Pressable>
            </View>
          </View>
        ))}
      </ListState>
    </View>
  );
}

interface StoreForm {
  name: string;
  address?: string;
  phone?: string;
  openingHours?: string;
}

function formOf(store: Store | null): StoreForm {
  if (!store) return { name: "", address: "", phone: "", openingHours: "" };
  return { name: store.name, address: store.address, phone: store.phone, openingHours: store.openingHours };
}

/** Creates or edits one store: its four texts and its week, and (once it exists) its closing days. */
export function StoreEditor({
  store,
  onClose,
}: {
  store: Store | null;
  onClose: (changed: boolean) => void;
}) {
  const insets = useSafeAreaInsets();
  const [storeId, setStoreId] = useState<string | null>(store?.id ?? null);
  const [form, setForm] = useState<StoreForm>(() => formOf(store));
  const [hours, setHours] = useState<BusinessHours[]>(defaultWeek);
  const [closed, setClosed] = useState<ClosedDate[]>([]);
  const [detail, setDetail] = useState<DetailState>(store ? "loading" : "new");
  const [newDate, setNewDate] = useState("");
  const [newReason, setNewReason] = useState("");
  const [created, setCreated] = useState(false);

  const initialId = store?.id ?? null;
  const loaded = useLoad(() => (initialId ? getStore(initialId) : Promise.resolve(null)), [initialId], {
    initial: null as Store | null,
    enabled: initialId !== null,
  });
  useEffect(() => {
    if (initialId === null || loaded.loading) return;
    if (loaded.error || !loaded.data) {
      setDetail("failed");
      return;
    }
    const rows = loaded.data.businessHours;
    if (Array.isArray(rows) && rows.length > 0)
      setHours(
        rows.map(({ dayOfWeek, isOpen, openTime, closeTime }) => ({
          dayOfWeek,
          isOpen,
          openTime,
          closeTime,
        })),
      );
    setClosed(loaded.data.closedDates ?? []);
    setDetail("loaded");
  }, [initialId, loaded.loading, loaded.error, loaded.data]);

  // The editor is shown for one store: once it has gone, a refusal of its writes names the store.
  const editor = useBinding("store-editor", `Enregistrement du magasin ${form.name.trim()} refusé`);
  const dayOn = editor.refusing(`Ajout du jour fermé ${newDate} refusé`);
  const save = useAction(
    async () => {
      const live = editor.bind();
      const plan = planStoreSave({ storeId, detail, name: form.name, hours });
      if (plan.kind === "refused") {
        Alert.alert(plan.title, plan.message);
        return;
      }
      let id = storeId;
      if (id === null) {
        const made = await createStore(form);
        id = made.id;
        // From here on a retry updates this store instead of creating another one.
        setStoreId(id);
        setCreated(true);
      } else {
        await updateStore(id, form);
      }
      if (plan.hours) await upsertStoreBusinessHours(id, plan.hours);
      if (!live()) return;
      if (!plan.hours)
        Alert.alert(
          "Enregistré en partie",
          "Les informations du magasin sont enregistrées, mais pas les horaires : ils n'ont pas pu être chargés.",
        );
      onClose(true);
    },
    editor,
    { failed: () => Alert.alert("Erreur", "Impossible de sauvegarder") },
  );

  const addDay = useAction(
    async () => {
      if (!storeId) return;
      if (!isClosedDateText(newDate)) {
        Alert.alert("Format invalide", "YYYY-MM-DD");
        return;
      }
      await addStoreClosedDate(storeId, newDate, newReason);
      setClosed((list) => [...list, { date: newDate, reason: newReason }]);
      setNewDate("");
      setNewReason("");
    },
    dayOn,
    { failed: () => Alert.alert("Erreur", "Impossible d'ajouter") },
  );
  const removeDay = (date: string) => {
    if (!storeId) return;
    Alert.alert("Supprimer ?", `Retirer le ${date} ?`, [
      { text: "Annuler", style: "cancel" },
      {
        text: "Supprimer",
        style: "destructive",
        onPress: () =>
          void removeStoreClosedDate(storeId, date).then(
            () => setClosed((list) => list.filter((d) => d.date !== date)),
            () => undefined,
          ),
      },
    ]);
  };

  const setRow = (day: number, change: Partial<BusinessHours>) =>
    setHours((rows) => rows.map((r) => (r.dayOfWeek === day ? { ...r, ...change } : r)));
  const field = (key: keyof StoreForm, label: string, placeholder: string, multiline = false) => (
    <View style={styles.gapSmall}>
      <Text style={styles.label}>{label}</Text>
      <TextInput
        accessibilityLabel={label}
        testID={`store-${key}`}
        value={form[key] ?? ""}
        onChangeText={(text) => setForm((f) => ({ ...f, [key]: text }))}
        placeholder={placeholder}
        placeholderTextColor={colors.palette.stone400}
        autoCapitalize="none"
        multiline={multiline}
        style={[styles.input, multiline && styles.multiline]}
      />
    </View>
  );

  return (
    <View style={[styles.cream, { paddingTop: insets.top }]} testID="store-editor">
      <View style={styles.bar}>
        <Pressable accessibilityRole="button" onPress={() => onClose(created)}>
          <Text style={styles.barSide}>Annuler</Text>
        </Pressable>
        <Text style={styles.barTitle}>{store ? "Modifier" : "Nouveau magasin"}</Text>
        <Pressable
          accessibilityRole="button"
          testID="store-save"
          accessibilityState={{ disabled: save.busy || detail === "loading", busy: save.busy }}
          disabled={save.busy || detail === "loading"}
          onPress={() => void save.run()}
        >
          {save.busy ? (
            <ActivityIndicator color={BRAND} />
          ) : (
            <Text style={[styles.barSave, detail === "loading" && styles.off]}>Enregistrer</Text>
          )}
        </Pressable>
      </View>
      <ScrollView contentContainerStyle={[styles.editorBody, { paddingBottom: insets.bottom + 40 }]}>
        {field("name", "NOM *", "Ex: Analakely")}
        {field("address", "ADRESSE", "Lot II A 12, Rue Rainandriamampandry", true)}
        {field("phone", "TELEPHONE", "+261 34 00 000 00")}
        {field("openingHours", "HORAIRES (texte libre)", "Lun–Dim 8h–20h (affiché sur le site)")}
        <View style={ss.separator} />
        <Text style={styles.sectionTitle}>Horaires d'ouverture</Text>
        {detail === "failed" ? (
          <Text style={ss.error}>Les horaires n'ont pas pu être chargés : ils ne seront pas modifiés.</Text>
        ) : null}
        {detail === "loading" ? (
          <ActivityIndicator color={BRAND} />
        ) : (
          hours.map((row) => (
            <View key={row.dayOfWeek} style={styles.dayRow} testID={`hours-${row.dayOfWeek}`}>
              <Text style={styles.dayName}>{DAY_NAMES[row.dayOfWeek] ?? row.dayOfWeek}</Text>
              <Switch
                accessibilityLabel={`${DAY_NAMES[row.dayOfWeek]} ouvert`}
                value={row.isOpen}
                onValueChange={(isOpen) => setRow(row.dayOfWeek, { isOpen })}
                trackColor={{ false: colors.palette.gray300, true: RED }}
                thumbColor={colors.palette.white}
              />
              {row.isOpen ? (
                <>
                  <TextInput
                    accessibilityLabel={`${DAY_NAMES[row.dayOfWeek]} ouverture`}
                    placeholder="HH:mm"
                    maxLength={5}
                    keyboardType="numbers-and-punctuation"
                    value={row.openTime}
                    onChangeText={(openTime) => setRow(row.dayOfWeek, { openTime })}
                    style={[styles.input, styles.time]}
                  />
                  <TextInput
                    accessibilityLabel={`${DAY_NAMES[row.dayOfWeek]} fermeture`}
                    placeholder="HH:mm"
                    maxLength={5}
                    keyboardType="numbers-and-punctuation"
                    value={row.closeTime}
                    onChangeText={(closeTime) => setRow(row.dayOfWeek, { closeTime })}
                    style={[styles.input, styles.time]}
                  />
                </>
              ) : (
                <Text style={styles.muted}>Fermé</Text>
              )}
            </View>
          ))
        )}
        {store ? (
          <>
            <View style={ss.separator} />
            <Text style={styles.sectionTitle}>Jours fermés exceptionnels</Text>
            {closed.map((d) => (
              <View key={d.date} style={styles.closedRow}>
                <View style={styles.flex}>
                  <Text style={styles.bold}>{d.date}</Text>
                  {d.reason ? <Text style={styles.muted}>{d.reason}</Text> : null}
                </View>
                <Pressable accessibilityRole="button" onPress={() => removeDay(d.date)}>
                  <Text style={styles.danger}>Retirer</Text>
                </Pressable>
              </View>
            ))}
            <TextInput
              accessibilityLabel="Date (YYYY-MM-DD)"
              placeholder="2025-12-25"
              value={newDate}
              onChangeText={setNewDate}
              style={styles.input}
            />
            <TextInput
              accessibilityLabel="Raison"
              placeholder="Noël"
              value={newReason}
              onChangeText={setNewReason}
              style={styles.input}
            />
            <Pressable
              accessibilityRole="button"
              disabled={addDay.busy || detail === "loading"}
              style={[styles.outlineBrand, addDay.busy && styles.off]}
              onPress={() => void addDay.run()}
            >
              <Text style={styles.outlineBrandText}>+ Ajouter ce jour fermé</Text>
            </Pressable>
          </>
        ) : null}
      </ScrollView>
    </View>
  );
}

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
      const live = addBox.bind();
      if (!chosen) {
        Alert.alert("Validation", "Sélectionnez un utilisateur");
        return;
      }
      await addUserToStore(storeId, chosen.id);
      if (live()) setAdding(false);
      reload();
    },
    addBox,
    { failed: () => Alert.alert("Erreur", "Impossible d'ajouter cet accès") },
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

const styles = StyleSheet.create({
  flex: { flex: 1 },
  gap: { gap: 10 },
  gapSmall: { gap: 4 },
  center: { textAlign: "center" },
  centerPage: { alignItems: "center", justifyContent: "center" },
  storeCard: { borderWidth: 1, borderColor: colors.palette.gray200, borderRadius: 10, padding: 12, gap: 6 },
  storeName: { fontWeight: "700", fontSize: 15, color: colors.palette.gray900 },
  badge: {
    backgroundColor: colors.palette.gray200,
    color: colors.palette.gray600,
    fontSize: 11,
    paddingHorizontal: 6,
    paddingVertical: 2,
    borderRadius: 6,
  },
  cream: { flex: 1, backgroundColor: CREAM },
  bar: {
    flexDirection: "row",
    alignItems: "center",
    justifyContent: "space-between",
    paddingHorizontal: 16,
    paddingVertical: 14,
    borderBottomWidth: 1,
    borderBottomColor: BORDER,
  },
  barSide: { color: MUTED, fontSize: 15 },
  barTitle: { fontWeight: "700", fontSize: 16, color: INK },
  barSave: { fontWeight: "700", color: BRAND, fontSize: 15 },
  off: { opacity: 0.4 },
  editorBody: { padding: 16, gap: 10, maxWidth: 720, width: "100%", alignSelf: "center" },
  label: { fontSize: 11, fontWeight: "700", color: MUTED, letterSpacing: 0.5 },
  input: {
    borderWidth: 1,
    borderColor: BORDER,
    borderRadius: 8,
    backgroundColor: colors.palette.white,
    paddingHorizontal: 10,
    paddingVertical: 8,
    color: INK,
  },
  multiline: { minHeight: 64, textAlignVertical: "top" },
  sectionTitle: { fontWeight: "700", fontSize: 16, color: INK },
  dayRow: { flexDirection: "row", alignItems: "center", gap: 10, minHeight: 40 },
  dayName: { width: 90, color: INK, fontWeight: "600" },
  time: { width: 72, textAlign: "center" },
  muted: { color: MUTED, fontSize: 13 },
  bold: { fontWeight: "700", color: INK },
  closedRow: {
    flexDirection: "row",
    alignItems: "center",
    backgroundColor: colors.palette.white,
    borderWidth: 1,
    borderColor: BORDER,
    borderRadius: 8,
    padding: 10,
  },
  danger: { color: DANGER, fontWeight: "600" },
  outlineBrand: {
    borderWidth: 1,
    borderColor: BRAND,
    borderRadius: 8,
    paddingVertical: 10,
    alignItems: "center",
  },
  outlineBrandText: { color: BRAND, fontWeight: "700" },
  accessHead: { flexDirection: "row", alignItems: "center", justifyContent: "space-between" },
  accessTitle: { fontSize: 18, fontWeight: "700", color: INK, flex: 1 },
  brandButton: { backgroundColor: BRAND, borderRadius: 8, paddingHorizontal: 14, paddingVertical: 8 },
  accessCard: {
    flexDirection: "row",
    alignItems: "center",
    gap: 10,
    backgroundColor: colors.palette.white,
    borderWidth: 1,
    borderColor: BORDER,
    borderRadius: 10,
    padding: 12,
  },
  role: {
    backgroundColor: BORDER,
    color: INK,
    fontSize: 11,
    fontWeight: "700",
    paddingHorizontal: 8,
    paddingVertical: 3,
    borderRadius: 6,
    overflow: "hidden",
  },
  roleAdmin: { backgroundColor: "rgba(163, 59, 32, 0.15)", color: BRAND },
  dangerOutline: {
    borderWidth: 1,
    borderColor: DANGER,
    borderRadius: 8,
    paddingHorizontal: 10,
    paddingVertical: 6,
  },
  candidates: { maxHeight: 220 },
  candidate: { paddingVertical: 10, borderBottomWidth: 1, borderBottomColor: BORDER },
});
