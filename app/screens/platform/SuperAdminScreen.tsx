/** The platform operator's console: every organisation, the creation of a new one, and its detail. */
import { useEffect, useRef, useState } from "react";
import { ActivityIndicator, Pressable, ScrollView, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { useAuth } from "@/context/AuthContext";
import { useBinding, useShowing } from "@/hooks/useBinding";
import { errorText, useIntent, useLiveAction, useServerLoad } from "@/queries/core";
import {
  consoleQuery,
  createOrganization,
  type FeatureCatalogEntry,
  type Organization,
  platformWrites,
} from "@/queries/platform";
import { recordedBody } from "@/queries/sentWords";
import { Alert } from "@/utils/Alert";
import {
  BarLink,
  consoleStyles as cs,
  EmailField,
  FeatureRow,
  Field,
  FormModal,
  PasswordField,
  palette,
  SectionTitle,
  StatusBadge,
  TopBar,
} from "./consoleParts";
import { type CreateForm, creationBody, defaultSwitches, organizationLines, slugify } from "./consoleRules";
import { OrganizationDetail } from "./OrganizationDetail";

export function SuperAdminScreen() {
  const { currentUser, logout } = useAuth();
  const [silent, setSilent] = useState(false);
  const [detailId, setDetailId] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const lists = useServerLoad(consoleQuery(), {
    initial: { orgs: [] as Organization[], catalog: [] as FeatureCatalogEntry[] },
    fallbackError: "Impossible de charger les organisations",
  });
  const [firstDone, setFirstDone] = useState(false);
  useEffect(() => {
    if (!lists.loading) setFirstDone(true);
  }, [lists.loading]);
  useEffect(() => {
    if (lists.error) Alert.alert("Erreur", lists.error);
  }, [lists.error]);
  const reloadSilently = () => {
    setSilent(true);
    lists.reload();
  };

  if (detailId)
    return (
      <OrganizationDetail
        id={detailId}
        catalog={lists.data.catalog}
        onBack={() => {
          setDetailId(null);
          reloadSilently();
        }}
      />
    );

  const catalog = lists.data.catalog;
  return (
    <View style={cs.page} testID="super-admin">
      <TopBar>
        <View style={{ flex: 1 }}>
          <Text style={[cs.name, { flex: 0 }]}>Plateforme</Text>
          <Text style={cs.muted}>{currentUser?.email ?? ""}</Text>
        </View>
        <BarLink
          label={lists.loading && firstDone ? "…" : "↻"}
          accessibilityLabel="Actualiser"
          strong
          disabled={lists.loading}
          onPress={reloadSilently}
          testID="console-refresh"
        />
        <BarLink label="Déconnexion" strong onPress={() => void logout()} />
      </TopBar>
      {!firstDone || (lists.loading && !silent) ? (
        <View style={{ flex: 1, alignItems: "center", justifyContent: "center" }}>
          <ActivityIndicator accessibilityLabel="En cours" color={palette.primary} size="large" />
        </View>
      ) : (
        <ScrollView contentContainerStyle={cs.body}>
          <Pressable
            accessibilityRole="button"
            testID="org-new"
            style={cs.primary}
            onPress={() => setCreating(true)}
          >
            <Text style={cs.primaryText}>+ Nouvelle organisation</Text>
          </Pressable>
          <ListState
            load={lists}
            empty={lists.data.orgs.length === 0}
            emptyText={<Text style={cs.muted}>Aucune organisation.</Text>}
            keepOnFailure
            spinnerColor={palette.primary}
            testID="orgs"
          >
            {lists.data.orgs.map((org) => {
              const [code, figures] = organizationLines(org, catalog.length);
              return (
                <Pressable
                  key={org.id}
                  accessibilityRole="button"
                  testID={`org-card-${org.slug}`}
                  style={cs.card}
                  onPress={() => setDetailId(org.id)}
                >
                  <View style={cs.row}>
                    <Text style={cs.name}>{org.name}</Text>
                    <StatusBadge active={org.isActive} />
                  </View>
                  <Text style={cs.muted}>{code}</Text>
                  <Text style={cs.muted}>{figures}</Text>
                </Pressable>
              );
            })}
          </ListState>
        </ScrollView>
      )}
      <CreateOrganizationModal
        visible={creating}
        catalog={catalog}
        onClose={() => setCreating(false)}
        onCreated={(id, shown) => {
          reloadSilently();
          if (!shown) return;
          setCreating(false);
          setDetailId(id);
        }}
      />
    </View>
  );
}

const emptyForm = (catalog: readonly FeatureCatalogEntry[]): CreateForm => ({
  name: "",
  slug: "",
  storeName: "",
  adminName: "",
  adminEmail: "",
  adminPassword: "",
  features: defaultSwitches(catalog),
});

export function CreateOrganizationModal({
  visible,
  catalog,
  onClose,
  onCreated,
}: {
  visible: boolean;
  catalog: readonly FeatureCatalogEntry[];
  onClose: () => void;
  /** An organisation was made; `shown` tells whether its form is still the one on screen. */
  onCreated: (id: string, shown: boolean) => void;
}) {
  const [form, setForm] = useState<CreateForm>(() => emptyForm(catalog));
  const [slugTyped, setSlugTyped] = useState(false);
  // Emptied when shown and when the catalogue's switches change, never by a reload that brings the same ones.
  const catalogKeys = catalog.map((f) => f.key).join("\n");
  const catalogRef = useRef(catalog);
  catalogRef.current = catalog;
  useEffect(() => {
    if (!visible) return;
    void catalogKeys;
    setForm(emptyForm(catalogRef.current));
    setSlugTyped(false);
  }, [visible, catalogKeys]);
  const set = (key: keyof CreateForm) => (text: string) => setForm((f) => ({ ...f, [key]: text }));

  const shownTarget = useShowing(visible);
  const shown = useBinding(shownTarget, `Création de l'organisation ${form.name.trim()} refusée`);
  // A late creation still reloads the list; it opens the new organisation only while its form is shown.
  // One organisation made per intent, kept in the session's store until its outcome is known: pressed
  // again after a lost answer, the creation is read back and the organisation opened, never made twice.
  const createKey = platformWrites.create();
  const createIntent = useIntent(createKey, {
    recorded: (answer) => {
      const org = recordedBody<Organization>(answer);
      Alert.alert("Organisation créée", `L'organisation ${org?.name ?? form.name.trim()} est créée.`);
      if (org?.id) onCreated(org.id, true);
    },
  });
  const create = useLiveAction(
    async (live) => {
      const checked = creationBody(form, catalog);
      if (!checked.ok) {
        Alert.alert("Champs manquants", "Nom, code, et les 3 champs de l'administrateur sont obligatoires.");
        return;
      }
      const org = await createIntent.send(checked.body, (key) => createOrganization(checked.body, key));
      if (org) onCreated(org.id, live());
    },
    shown,
    {
      key: createKey,
      failed: (thrown) => Alert.alert("Création impossible", errorText(thrown, "Erreur inconnue")),
    },
  );

  return (
    <FormModal
      visible={visible}
      onClose={onClose}
      title="Nouvelle organisation"
      submitLabel="Créer"
      busy={create.busy}
      onSubmit={() => void create.run()}
      submitTestID="org-create-submit"
      testID="org-create"
      scroll
    >
      <SectionTitle title="Organisation" />
      <Field
        label="Nom"
        placeholder="Café Central"
        value={form.name}
        onChange={(name) => setForm((f) => ({ ...f, name, slug: slugTyped ? f.slug : slugify(name) }))}
      />
      <Field
        label="Code de connexion"
        placeholder="cafe-central"
        autoCapitalize="none"
        hint="Saisi par le personnel à la connexion. Minuscules, chiffres et tirets. Non modifiable ensuite."
        value={form.slug}
        onChange={(text) => {
          setSlugTyped(true);
          setForm((f) => ({ ...f, slug: text.toLowerCase() }));
        }}
      />
      <Field
        label="Nom du premier magasin"
        hint="Optionnel : par défaut, le nom de l'organisation."
        value={form.storeName}
        onChange={set("storeName")}
      />
      <SectionTitle title="Premier administrateur" />
      <Field label="Nom complet" value={form.adminName} onChange={set("adminName")} />
      <EmailField label="Email" value={form.adminEmail} onChange={set("adminEmail")} />
      <PasswordField label="Mot de passe" value={form.adminPassword} onChange={set("adminPassword")} />
      <SectionTitle title="Fonctionnalités" />
      {catalog.map((f) => (
        <FeatureRow
          key={f.key}
          label={f.label}
          description={f.description}
          value={form.features[f.key] === true}
          onChange={(on) => setForm((old) => ({ ...old, features: { ...old.features, [f.key]: on } }))}
        />
      ))}
    </FormModal>
  );
}
