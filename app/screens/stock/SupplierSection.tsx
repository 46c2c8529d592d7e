/** The suppliers of the stock administration: their list, their draft and its save. */
import { useRef } from "react";
import { Text, View } from "react-native";
import { useBinding, useOpened } from "@/hooks";
import type { Supplier } from "@/models/stock";
import { recordHolds, type SupplierDraft, supplierBody, supplierDraft } from "@/models/stockAdmin";
import { supplierContactLine } from "@/models/stockFormat";
import { errorText, useAction, useIntent, type WriteKey } from "@/queries/core";
import { recordedBody } from "@/queries/sentWords";
import { stockWrites } from "@/queries/stock";
import { Alert } from "@/utils/Alert";
import { useDraft } from "@/utils/formDraft";
import { LinkButtonOutlined, adminStyles as styles } from "./adminParts";
import { BusyButton, Field, LinkButton, stockStyles } from "./stockParts";

/** The save of the new supplier's draft: its run and its intent share this key. */
const NEW_SUPPLIER: WriteKey = ["supplier", "new", "save"];

export function SupplierSection({ suppliers, onChanged }: { suppliers: Supplier[]; onChanged: () => void }) {
  // Each draft opened is its own: the save of an earlier one closes nothing of it.
  const drafted = useOpened<SupplierDraft>();
  const { value: draft, setValue: setOpenDraft, open: openDraft } = drafted;
  // The new supplier's form as typed is kept in the session's store, like the new ingredient's:
  // reopened while nothing made it yet, or while its save runs, it shows what was typed. Its save
  // recorded, or "Annuler" pressed while none runs, empties it.
  const keptNew = useDraft<{ form: SupplierDraft | null }>(["supplier", "new"], { form: null });
  const setDraftState = (next: (open: SupplierDraft | null) => SupplierDraft | null) =>
    setOpenDraft((open) => {
      const value = next(open);
      if (value && !value.id) keptNew.set({ form: value });
      return value;
    });
  const openNew = () => openDraft(keptNew.get().form ?? supplierDraft());
  const draftBinding = useBinding(
    drafted.target,
    draft ? `Enregistrement du fournisseur ${draft.name.trim()} refusé` : null,
  );
  const section = useBinding("suppliers", null);
  // One supplier made per intent, kept in the session until its outcome is known: pressed again
  // after a lost answer, the creation is read back and told, never made twice.
  const made = useRef<Supplier | null>(null);
  const creation = useIntent(NEW_SUPPLIER, {
    recorded: (answer) => {
      made.current = recordedBody<Supplier>(answer);
      const name = made.current?.name ?? draft?.name.trim() ?? "";
      Alert.alert("Fournisseur créé", `Le fournisseur « ${name} » est créé.`);
      keptNew.reset();
      onChanged();
    },
  });
  const save = useAction(
    async (d: SupplierDraft) => {
      if (d.name.trim() === "") {
        Alert.alert("Validation", "Le nom du fournisseur est requis");
        return false;
      }
      const body = supplierBody(d);
      if (d.id) await stockWrites.updateSupplier(d.id, body);
      else {
        made.current = null;
        const created = await creation.send(body, (key) => stockWrites.createSupplier(body, key));
        // Read back as made by an earlier attempt: it is brought to what the draft now holds.
        const recorded = created ? null : (made.current as Supplier | null);
        if (recorded?.id && !recordHolds(recorded, body)) await stockWrites.updateSupplier(recorded.id, body);
        // Made: the new supplier's form has done its work, whether or not it is still shown.
        keptNew.reset();
      }
      onChanged();
      return true;
    },
    draftBinding,
    {
      key: (d) => (d.id ? ["supplier", d.id, "save"] : NEW_SUPPLIER),
      done: (saved) => {
        if (saved) openDraft(null);
      },
      failed: (thrown) => Alert.alert("Erreur", errorText(thrown, "Échec de l'enregistrement")),
    },
  );
  const remove = useAction(
    async (supplier: Supplier) => {
      await stockWrites.deleteSupplier(supplier.id);
      onChanged();
    },
    section,
    {
      key: (supplier) => ["supplier", supplier.id, "delete"],
      failed: (thrown) => Alert.alert("Erreur", errorText(thrown, "Échec de la suppression")),
      refusal: (supplier) => `Suppression du fournisseur ${supplier.name} refusée`,
    },
  );
  const askRemove = (supplier: Supplier) =>
    Alert.alert("Supprimer ce fournisseur ?", supplier.name, [
      { text: "Annuler", style: "cancel" },
      { text: "Supprimer", style: "destructive", onPress: () => void remove.run(supplier) },
    ]);
  const set = (key: keyof Omit<SupplierDraft, "id">) => (text: string) =>
    setDraftState((d) => (d ? { ...d, [key]: text } : d));

  return (
    <View testID="supplier-section">
      <Text style={stockStyles.sectionTitle}>Fournisseurs</Text>
      {suppliers.map((s) => (
        <View key={s.id} style={styles.row} testID={`supplier-row-${s.name}`}>
          <View style={styles.rowHead}>
            <View style={styles.rowText}>
              <Text style={styles.name}>{s.name}</Text>
              <Text style={stockStyles.muted}>{supplierContactLine(s)}</Text>
            </View>
            <View style={styles.links}>
              <LinkButton
                label="Éditer"
                name={`Éditer ${s.name}`}
                onPress={() => openDraft(supplierDraft(s))}
              />
              <LinkButton
                label="Suppr."
                name={`Supprimer ${s.name}`}
                danger
                disabled={remove.pendingFor(s)}
                onPress={() => askRemove(s)}
              />
            </View>
          </View>
        </View>
      ))}
      {draft ? (
        <View style={styles.editor} testID="supplier-editor">
          <Field label="Nom" value={draft.name} onChange={set("name")} placeholder="Fournisseur X" />
          <Field
            label="Contact"
            value={draft.contactName}
            onChange={set("contactName")}
            placeholder="Nom du contact"
          />
          <Field
            label="Téléphone"
            value={draft.phone}
            onChange={set("phone")}
            placeholder="034 XX XXX XX"
            keyboardType="phone-pad"
          />
          <Field
            label="Email"
            value={draft.email}
            onChange={set("email")}
            placeholder="contact@fournisseur.mg"
            keyboardType="email-address"
            autoCapitalize="none"
          />
          <Field label="Adresse" value={draft.address} onChange={set("address")} placeholder="Adresse" />
          <View style={styles.editorActions}>
            <LinkButton
              label="Annuler"
              onPress={() => {
                if (!draft.id && !save.pendingFor(draft)) keptNew.reset();
                openDraft(null);
              }}
            />
            <BusyButton
              label="Enregistrer"
              onPress={() => void save.run(draft)}
              busy={save.pendingFor(draft)}
              compact
              testID="supplier-save"
            />
          </View>
        </View>
      ) : (
        <View style={styles.newButton}>
          <LinkButtonOutlined label="+ Nouveau fournisseur" onPress={openNew} testID="supplier-new" />
        </View>
      )}
    </View>
  );
}
