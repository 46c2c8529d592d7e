/** Creates or edits one store. */
import { useEffect, useRef, useState } from "react";
import { ActivityIndicator, Pressable, ScrollView, Switch, Text, View } from "react-native";
import { useSafeAreaInsets } from "react-native-safe-area-context";
import { FieldInput } from "@/components/FieldInput";
import { useBinding } from "@/hooks";
import type { BusinessHours, ClosedDate, Store } from "@/models/store";
import { refusalText, useAction, useIntent, useServerLoad, useSessionClient } from "@/queries/core";
import { settingsWrites, storeQuery, storesQuery } from "@/queries/settings";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { useDraft, useDraftValue } from "@/utils/formDraft";
import { RED, settingsStyles as ss } from "./settingsParts";
import { DAY_NAMES, type DetailState, defaultWeek, isClosedDateText, planStoreSave } from "./storeRules";
import { BRAND, storeStyles as styles } from "./storeStyles";

interface StoreForm {
  name: string;
  address?: string;
  phone?: string;
  openingHours?: string;
}

/** What the editor keeps of a store being typed: null where nothing was typed yet. */
interface KeptStoreForm {
  form: StoreForm | null;
  hours: BusinessHours[] | null;
  /** The new store the creation already made, edited from then on. */
  madeId: string | null;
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
  const initialId = store?.id ?? null;
  // What is typed is kept in the session's store under the store edited (or the new one), like its
  // save: the editor closed and opened again while a save runs, or after it failed, shows what was
  // typed, and a new store already made is edited, never made again. A save recorded, or "Annuler"
  // pressed while none runs, gives it up.
  const kept = useDraft<KeptStoreForm>(["store", initialId ?? "new", "form"], {
    form: null,
    hours: null,
    madeId: null,
  });
  const typed = useDraftValue(kept, (draft) => draft);
  const [storeId, setStoreId] = useState<string | null>(() => store?.id ?? kept.get().madeId);
  const [shownForm] = useState<StoreForm>(() => formOf(store));
  const [loadedHours, setLoadedHours] = useState<BusinessHours[]>(defaultWeek);
  const form = typed.form ?? shownForm;
  const hours = typed.hours ?? loadedHours;
  const setForm = (change: (f: StoreForm) => StoreForm) =>
    kept.set({ form: change(kept.get().form ?? shownForm) });
  const setHours = (change: (rows: BusinessHours[]) => BusinessHours[]) =>
    kept.set({ hours: change(kept.get().hours ?? loadedHours) });
  const [closed, setClosed] = useState<ClosedDate[]>([]);
  const [detail, setDetail] = useState<DetailState>(store ? "loading" : "new");
  const [created, setCreated] = useState(() => kept.get().madeId !== null);

  const loaded = useServerLoad(storeQuery(initialId ?? ""), {
    initial: null as Store | null,
    enabled: initialId !== null,
  });
  // The store's week and closing days fill the editor once: a reload never overwrites what was typed.
  const filled = useRef(false);
  useEffect(() => {
    if (initialId === null || filled.current || loaded.loading) return;
    if (loaded.error || !loaded.data) {
      setDetail("failed");
      return;
    }
    filled.current = true;
    const rows = loaded.data.businessHours;
    if (Array.isArray(rows) && rows.length > 0)
      setLoadedHours(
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
  const client = useSessionClient();
  // A new store's creation keeps its intent across the editor closed and opened again: after a lost
  // answer the next press reads back whether the store was made, and edits it from then on.
  const creation = useIntent(["store", "new", "create"], {
    recorded: (answer) => {
      const made = (answer as { data?: Store } | null)?.data;
      if (made?.id) {
        kept.set({ madeId: made.id });
        setStoreId(made.id);
        setCreated(true);
      }
      Alert.alert("Magasin créé", `Le magasin ${made?.name ?? form.name.trim()} est créé.`);
      void client.invalidate(storesQuery.key);
    },
  });
  const save = useAction(
    async () => {
      const plan = planStoreSave({ storeId, detail, name: form.name, hours });
      if (plan.kind === "refused") {
        Alert.alert(plan.title, plan.message);
        return null;
      }
      let id = storeId;
      if (id === null) {
        const body = { ...form };
        const made = await creation.send(body, (key) => settingsWrites.createStore(body, key));
        if (!made) return null;
        id = made.id;
        // From here on a retry updates this store instead of creating another one.
        kept.set({ madeId: id });
        setStoreId(id);
        setCreated(true);
      } else {
        await settingsWrites.updateStore(id, form);
      }
      if (plan.hours) await settingsWrites.upsertStoreBusinessHours(id, plan.hours);
      // Saved: what was typed has done its work, whether or not the editor is still shown.
      kept.reset();
      void client.invalidate(storesQuery.key);
      return plan;
    },
    editor,
    {
      key: ["store", initialId ?? "new", "save"],
      done: (plan) => {
        if (!plan) return;
        if (!plan.hours)
          Alert.alert(
            "Enregistré en partie",
            "Les informations du magasin sont enregistrées, mais pas les horaires : ils n'ont pas pu être chargés.",
          );
        onClose(true);
      },
      // A lost answer is told by the layer, naming the store; the next press reads it back.
      failed: (refusal) => Alert.alert("Erreur", refusalText(refusal, "Impossible de sauvegarder")),
    },
  );

  // The closing day being typed is the store's draft: the editor closed and opened again while it
  // is sent shows it. A day given is held once, and what was typed since stays.
  const newDay = useDraft<ClosedDate>(["store", storeId ?? "new", "closedDate", "form"], {
    date: "",
    reason: "",
  });
  const dayGiven = (day: ClosedDate) => {
    setClosed((list) => (list.some((d) => d.date === day.date) ? list : [...list, day]));
    newDay.clearSent(day);
  };
  // A closing day is a creation: sent with its intent's key, so that after a lost answer the next
  // press reads back whether it was recorded instead of being refused as a day already closed.
  const dayIntent = useIntent(["store", storeId ?? "new", "closedDate", "add"], {
    recorded: (_answer, kept) => {
      const day = kept as ClosedDate;
      Alert.alert("Jour fermé ajouté", `Le ${day.date} est ajouté aux jours fermés.`);
      dayGiven(day);
    },
  });
  const addDay = useAction(
    async (day: ClosedDate) => {
      if (!storeId) return;
      if (!isClosedDateText(day.date)) {
        Alert.alert("Format invalide", "YYYY-MM-DD");
        return;
      }
      let recorded = true;
      await dayIntent.send(
        day,
        (key) => {
          recorded = false;
          return settingsWrites.addStoreClosedDate(storeId, day.date, day.reason, key);
        },
        day,
      );
      if (!recorded) dayGiven(day);
    },
    editor,
    {
      key: ["store", storeId ?? "new", "closedDate"],
      refusal: (day) => `Ajout du jour fermé ${day.date} refusé`,
      failed: (refusal) => Alert.alert("Erreur", refusalText(refusal, "Impossible d'ajouter")),
    },
  );
  const dayRemoval = useAction(
    async (date: string) => {
      if (!storeId) return;
      await settingsWrites.removeStoreClosedDate(storeId, date);
      setClosed((list) => list.filter((d) => d.date !== date));
    },
    editor,
    {
      key: ["store", storeId ?? "new", "closedDate", "remove"],
      refusal: (date) => `Retrait du jour fermé ${date} refusé`,
      failed: (refusal) => Alert.alert("Erreur", refusalText(refusal, "Impossible de retirer ce jour")),
    },
  );
  const removeDay = (date: string) => {
    if (!storeId || dayRemoval.busy) return;
    Alert.alert("Supprimer ?", `Retirer le ${date} ?`, [
      { text: "Annuler", style: "cancel" },
      { text: "Supprimer", style: "destructive", onPress: () => void dayRemoval.run(date) },
    ]);
  };

  const setRow = (day: number, change: Partial<BusinessHours>) =>
    setHours((rows) => rows.map((r) => (r.dayOfWeek === day ? { ...r, ...change } : r)));
  const field = (key: keyof StoreForm, label: string, placeholder: string, multiline = false) => (
    <View style={styles.gapSmall}>
      <Text style={styles.label}>{label}</Text>
      <FieldInput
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
        <Pressable
          accessibilityRole="button"
          onPress={() => {
            if (!save.busy) kept.reset();
            onClose(created);
          }}
        >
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
            <ActivityIndicator accessibilityLabel="En cours" color={BRAND} />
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
          <ActivityIndicator accessibilityLabel="En cours" color={BRAND} />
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
                  <FieldInput
                    accessibilityLabel={`${DAY_NAMES[row.dayOfWeek]} ouverture`}
                    placeholder="HH:mm"
                    maxLength={5}
                    keyboardType="numbers-and-punctuation"
                    value={row.openTime}
                    onChangeText={(openTime) => setRow(row.dayOfWeek, { openTime })}
                    style={[styles.input, styles.time]}
                  />
                  <FieldInput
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
                <Pressable
                  accessibilityRole="button"
                  accessibilityLabel={`Retirer le ${d.date}`}
                  accessibilityState={{ disabled: dayRemoval.busy, busy: dayRemoval.busy }}
                  disabled={dayRemoval.busy}
                  onPress={() => removeDay(d.date)}
                >
                  <Text style={styles.danger}>Retirer</Text>
                </Pressable>
              </View>
            ))}
            <FieldInput
              accessibilityLabel="Date (YYYY-MM-DD)"
              placeholder="2025-12-25"
              text={newDay.text("date")}
              style={styles.input}
            />
            <FieldInput
              accessibilityLabel="Raison"
              placeholder="Noël"
              text={newDay.text("reason")}
              style={styles.input}
            />
            <Pressable
              accessibilityRole="button"
              accessibilityState={{ disabled: addDay.busy || detail === "loading", busy: addDay.busy }}
              disabled={addDay.busy || detail === "loading"}
              style={[styles.outlineBrand, addDay.busy && styles.off]}
              onPress={() => void addDay.run(newDay.get())}
            >
              <Text style={styles.outlineBrandText}>+ Ajouter ce jour fermé</Text>
            </Pressable>
          </>
        ) : null}
      </ScrollView>
    </View>
  );
}
