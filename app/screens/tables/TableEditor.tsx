/**
 * The billiard tables of one store and their price tiers, for administrators, inside the settings'
 * "Billard" section: the list, one editor box at a time, saving the whole table and deactivating it.
 */
import { useEffect, useRef, useState } from "react";
import { ActivityIndicator, Pressable, StyleSheet, Text, View } from "react-native";
import { FieldInput } from "@/components/FieldInput";
import { ListState } from "@/components/ListState";
import { useBinding } from "@/hooks/useBinding";
import { isTableOccupied, type Table } from "@/models/tables";
import { errorText, useAction, useIntent, useServerLoad, useSessionClient } from "@/queries/core";
import { usePendingArgs } from "@/queries/pending";
import { deactivateTable, tablesOfStore, tablesQuery, tableWrites, upsertTable } from "@/queries/tables";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import {
  type EditCopy,
  editCopyOf,
  newEditCopy,
  planTableSave,
  tiersLine,
  tierText,
  withAddedTier,
  withoutTier,
  withTier,
} from "./tableEditorRules";

const ACCENT = colors.palette.primary500;
const DANGER = colors.palette.red600;
const GREEN = colors.palette.green600;

interface Editing {
  /** Tells one opening of the editor from the next, so a late save never closes a newer one. */
  key: number;
  copy: EditCopy;
  /** Typed in since it opened. */
  touched: boolean;
}

/** `reloadKey`: a change lists the tables again (the settings raise it each time the section opens). */
/** What a save was sent for: its opening, its table (none for a new one) and the name it sent. */
interface SentTable {
  key: number;
  id: string | undefined;
  name: string;
}

export function TableEditor({ storeId, reloadKey = 0 }: { storeId: string; reloadKey?: number }) {
  // The list of the store shown, kept with its failure when a reload fails.
  const tables = useServerLoad(tablesQuery(storeId), {
    initial: [] as Table[],
    fallbackError: "Impossible de charger les tables",
  });
  const shown = tables.data;
  const { invalidate, readBack } = useSessionClient();
  const reload = () => void invalidate(tablesOfStore(storeId));
  // The section opened again lists the tables again.
  const { reload: reloadList } = tables;
  const opening = useRef(reloadKey);
  useEffect(() => {
    if (opening.current === reloadKey) return;
    opening.current = reloadKey;
    reloadList();
  }, [reloadKey, reloadList]);
  const [editing, setEditing] = useState<Editing | null>(null);
  const openings = useRef(0);

  // A change of the active store closes the edit copy of the previous store's table.
  // biome-ignore lint/correctness/useExhaustiveDependencies: closing on every change of store is the point
  useEffect(() => setEditing(null), [storeId]);

  // A table opened while its save runs shows the values being saved, not the list's older ones.
  const pendingArgs = usePendingArgs();
  const savingCopy = (copy: EditCopy): EditCopy | undefined =>
    pendingArgs<[Editing]>(tableWrites.save(copy.id ?? null))?.[0].copy;
  const open = (copy: EditCopy) => {
    openings.current += 1;
    setEditing({ key: openings.current, copy: savingCopy(copy) ?? copy, touched: false });
  };
  const change = (next: (copy: EditCopy) => EditCopy) =>
    setEditing((current) => (current ? { ...current, copy: next(current.copy), touched: true } : current));

  const editor = useBinding("table-editor", null);
  // A new table is one intent until its outcome is known; an edit saves the whole table (the same
  // body twice changes nothing more).
  const saveKey = tableWrites.save(editing?.copy.id ?? null);
  // Closed once its save is recorded: the copy it was sent for, and one of the same table opened
  // since on the values being saved and not typed in. Another table's copy stays open.
  const closeSaved = (sent: SentTable) =>
    setEditing((current) => {
      if (!current) return current;
      const sameTable = sent.id !== undefined && current.copy.id === sent.id && !current.touched;
      return current.key === sent.key || sameTable ? null : current;
    });
  const saveIntent = useIntent(saveKey, {
    // A save read back as recorded (after a lost answer) is named by what it sent.
    recorded: (_answer, kept) => {
      const sent = kept as SentTable | undefined;
      Alert.alert("Table enregistrée", `La table ${sent?.name ?? ""} est enregistrée.`);
      if (sent) closeSaved(sent);
      reload();
    },
  });
  // Each edit copy is its own opening (its key): a save's answer closes only the copy it was sent for.
  const save = useAction(
    async (opening: Editing) => {
      const plan = planTableSave(opening.copy, storeId);
      if (plan.kind === "refused") {
        Alert.alert(plan.title, plan.message);
        return;
      }
      const { key } = opening;
      setEditing((current) => (current?.key === key ? { ...current, copy: plan.sorted } : current));
      const sent: SentTable = { key, id: opening.copy.id, name: opening.copy.name.trim() };
      await saveIntent.send(plan.input, (intentKey) => upsertTable(plan.input, intentKey), sent);
      closeSaved(sent);
      reload();
    },
    editor,
    {
      key: (opening) => tableWrites.save(opening.copy.id ?? null),
      refusal: (opening) => `Enregistrement de la table ${opening.copy.name.trim()} refusé`,
      failed: (failure) => Alert.alert("Erreur", errorText(failure, "Échec de l'enregistrement")),
    },
  );

  const saving = editing !== null && save.pendingFor(editing);

  const deactivate = useAction(
    async (table: Table) => {
      await deactivateTable(table.id);
      reload();
    },
    editor,
    {
      key: (table) => tableWrites.deactivate(table.id),
      refusal: (table) => `Désactivation de la table ${table.name} refusée`,
      // It sets the table inactive: sent again, it lands the same.
      sets: () => readBack(tablesOfStore(storeId)),
      failed: (failure) => Alert.alert("Erreur", errorText(failure, "Échec de la désactivation")),
    },
  );
  const askDeactivate = (table: Table) =>
    Alert.alert("Désactiver la table", `Confirmer la désactivation de "${table.name}" ?`, [
      { text: "Annuler", style: "cancel" },
      { text: "Désactiver", style: "destructive", onPress: () => void deactivate.run(table) },
    ]);

  return (
    <View style={styles.section} testID="table-editor">
      <ListState load={tables} empty={shown.length === 0} spinnerColor={ACCENT} testID="table-list" />
      {shown.map((table) => (
        <View key={table.id} style={styles.row} testID={`table-row-${table.name}`}>
          <View style={styles.rowText}>
            <Text style={styles.name}>{table.name}</Text>
            {table.tiers?.length ? <Text style={styles.tiers}>{tiersLine(table.tiers)}</Text> : null}
            {isTableOccupied(table) ? <Text style={styles.running}>● Session en cours</Text> : null}
          </View>
          <View style={styles.links}>
            <Pressable
              accessibilityRole="button"
              testID={`table-edit-${table.name}`}
              onPress={() => open(editCopyOf(table))}
            >
              <Text style={styles.editLink}>Éditer</Text>
            </Pressable>
            <Pressable
              accessibilityRole="button"
              accessibilityState={{
                disabled: deactivate.pendingFor(table),
                busy: deactivate.pendingFor(table),
              }}
              disabled={deactivate.pendingFor(table)}
              testID={`table-deactivate-${table.name}`}
              onPress={() => askDeactivate(table)}
            >
              {deactivate.pendingFor(table) ? (
                <ActivityIndicator accessibilityLabel="En cours" size="small" color={DANGER} />
              ) : (
                <Text style={styles.dangerLink}>Désactiver</Text>
              )}
            </Pressable>
          </View>
        </View>
      ))}

      {editing ? (
        <View style={styles.box} testID="table-edit-box">
          <Text style={styles.label}>Nom de la table</Text>
          <FieldInput
            accessibilityLabel="Nom de la table"
            testID="table-name"
            value={editing.copy.name}
            onChangeText={(name) => change((copy) => ({ ...copy, name }))}
            placeholder="Table 1"
            placeholderTextColor={colors.palette.gray400}
            style={styles.input}
          />
          <Text style={styles.label}>Paliers de prix (heures entières)</Text>
          {editing.copy.tiers.map((tier, index) => (
            // biome-ignore lint/suspicious/noArrayIndexKey: a tier has no identity of its own but its place
            <View key={index} style={styles.tierRow} testID={`tier-${index}`}>
              <View style={[styles.unitField, styles.hoursField]}>
                <Text style={styles.unit}>h</Text>
                <TierInput
                  label={`Heures du palier ${index + 1}`}
                  testID={`tier-hours-${index}`}
                  value={tier.hours}
                  onChange={(text) => change((copy) => withTier(copy, index, "hours", text))}
                />
              </View>
              <View style={[styles.unitField, styles.priceField]}>
                <TierInput
                  label={`Prix du palier ${index + 1}`}
                  testID={`tier-price-${index}`}
                  value={tier.price}
                  onChange={(text) => change((copy) => withTier(copy, index, "price", text))}
                />
                <Text style={styles.unit}>Ar</Text>
              </View>
              <Pressable
                accessibilityRole="button"
                accessibilityLabel={`Retirer le palier ${index + 1}`}
                testID={`tier-remove-${index}`}
                onPress={() => change((copy) => withoutTier(copy, index))}
                style={styles.remove}
              >
                <Text style={styles.removeText}>✕</Text>
              </Pressable>
            </View>
          ))}
          <Pressable
            accessibilityRole="button"
            testID="tier-add"
            style={styles.outline}
            onPress={() => change(withAddedTier)}
          >
            <Text style={styles.outlineText}>+ Palier</Text>
          </Pressable>
          <View style={styles.actions}>
            <Pressable accessibilityRole="button" testID="table-cancel" onPress={() => setEditing(null)}>
              <Text style={styles.cancel}>Annuler</Text>
            </Pressable>
            <Pressable
              accessibilityRole="button"
              accessibilityState={{ disabled: saving, busy: saving }}
              disabled={saving}
              testID="table-save"
              onPress={() => void save.run(editing)}
              style={[styles.save, saving && styles.saving]}
            >
              {saving ? (
                <ActivityIndicator accessibilityLabel="En cours" color={colors.palette.white} />
              ) : (
                <Text style={styles.saveText}>Enregistrer</Text>
              )}
            </Pressable>
          </View>
        </View>
      ) : (
        <Pressable
          accessibilityRole="button"
          testID="table-new"
          style={styles.outline}
          onPress={() => open(newEditCopy())}
        >
          <Text style={styles.outlineText}>+ Nouvelle table</Text>
        </Pressable>
      )}
    </View>
  );
}

const TIER_FORMAT = { shown: tierText, kept: (character: string) => character >= "0" && character <= "9" };

/** A tier's hours or price: digits only, the caret kept where the key went. */
function TierInput(props: {
  label: string;
  testID: string;
  value: string;
  onChange: (text: string) => void;
}) {
  return (
    <FieldInput
      format={TIER_FORMAT}
      onChangeText={props.onChange}
      accessibilityLabel={props.label}
      testID={props.testID}
      value={props.value}
      keyboardType="number-pad"
      inputMode="numeric"
      style={styles.unitInput}
    />
  );
}

const styles = StyleSheet.create({
  section: { gap: 10 },
  row: {
    flexDirection: "row",
    alignItems: "center",
    gap: 12,
    paddingVertical: 8,
    borderBottomWidth: 1,
    borderBottomColor: colors.palette.gray100,
  },
  rowText: { flex: 1, gap: 2 },
  name: { fontWeight: "600", fontSize: 15, color: colors.palette.gray900 },
  tiers: { fontSize: 12, color: colors.palette.gray500 },
  running: { fontSize: 12, color: GREEN, fontWeight: "600" },
  links: { flexDirection: "row", alignItems: "center", gap: 12 },
  editLink: { color: ACCENT, fontWeight: "600", fontSize: 13 },
  dangerLink: { color: DANGER, fontWeight: "600", fontSize: 13 },
  dim: { opacity: 0.6 },
  box: {
    gap: 8,
    padding: 12,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: colors.palette.gray200,
    backgroundColor: colors.palette.gray50,
  },
  label: { fontSize: 12, color: colors.palette.gray500, fontWeight: "600" },
  input: {
    borderWidth: 1,
    borderColor: colors.palette.gray200,
    borderRadius: 8,
    paddingHorizontal: 12,
    paddingVertical: 8,
    fontSize: 15,
    color: colors.palette.gray900,
    backgroundColor: colors.palette.white,
  },
  tierRow: { flexDirection: "row", alignItems: "center", gap: 8 },
  unitField: {
    flexDirection: "row",
    alignItems: "center",
    gap: 6,
    borderWidth: 1,
    borderColor: colors.palette.gray200,
    borderRadius: 8,
    paddingHorizontal: 10,
    backgroundColor: colors.palette.white,
  },
  hoursField: { width: 90 },
  priceField: { flex: 1 },
  unit: { color: colors.palette.gray500, fontWeight: "600" },
  unitInput: { flex: 1, minWidth: 0, paddingVertical: 8, fontSize: 15, color: colors.palette.gray900 },
  remove: { paddingHorizontal: 8, paddingVertical: 6 },
  removeText: { color: DANGER, fontSize: 16, fontWeight: "700" },
  outline: {
    borderWidth: 1,
    borderColor: colors.palette.gray300,
    borderRadius: 8,
    paddingVertical: 8,
    alignItems: "center",
  },
  outlineText: { color: colors.palette.gray700, fontWeight: "600", fontSize: 13 },
  actions: { flexDirection: "row", alignItems: "center", justifyContent: "flex-end", gap: 16, marginTop: 4 },
  cancel: { color: colors.palette.gray500, fontWeight: "600" },
  save: {
    backgroundColor: ACCENT,
    borderRadius: 8,
    paddingVertical: 10,
    paddingHorizontal: 20,
    minWidth: 130,
    alignItems: "center",
  },
  saving: { opacity: 0.6 },
  saveText: { color: colors.palette.white, fontWeight: "700" },
});
