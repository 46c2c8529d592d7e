/** One organisation as the platform operator changes it: information, branding, features, admins, status. */
import { useCallback, useEffect, useRef, useState } from "react";
import { Pressable, ScrollView, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { useBinding, useShowing } from "@/hooks/useBinding";
import { errorText, useAction, useIntent } from "@/queries/core";
import {
  addOrganizationAdmin,
  type Branding,
  type FeatureCatalogEntry,
  getOrganization,
  type Organization,
  type OrganizationAdmin,
  type OrganizationUpdateBody,
  platformWrites,
  resetOrganizationAdminPassword,
  updateOrganization,
} from "@/queries/platform";
import { Alert } from "@/utils/Alert";
import { useDraft, useDraftValue, useOpeningDraft } from "@/utils/formDraft";
import {
  BarLink,
  consoleStyles as cs,
  EmailField,
  FeatureRow,
  Field,
  FormModal,
  OutlineButton,
  PasswordField,
  palette,
  SectionTitle,
  StatusBadge,
  TopBar,
} from "./consoleParts";
import { informationBody } from "./consoleRules";

/** Which drafts an update's answer replaces: the ones whose members the body carried. */
/** The organisation's texts as typed; null: the organisation's own. */
interface OrganizationDraft {
  name: string | null;
  domain: string | null;
  branding: Branding | null;
}

const UNTYPED: OrganizationDraft = { name: null, domain: null, branding: null };

function ownedDrafts(body: OrganizationUpdateBody): { info: boolean; branding: boolean } {
  return { info: "name" in body || "customDomain" in body, branding: "branding" in body };
}

export function OrganizationDetail({
  id,
  catalog,
  onBack,
}: {
  id: string;
  catalog: readonly FeatureCatalogEntry[];
  onBack: () => void;
}) {
  const [org, setOrg] = useState<Organization | null>(null);
  // What was typed is kept in the session's store under the organisation: the detail left and
  // opened again, or read again, shows it while its save runs and since; untouched, the
  // organisation's own.
  const draft = useDraft<OrganizationDraft>(["organization", id, "edit"], UNTYPED);
  const typed = useDraftValue(draft, (form) => form);
  const name = typed.name ?? org?.name ?? "";
  const domain = typed.domain ?? org?.customDomain ?? "";
  const branding = typed.branding ?? org?.branding ?? null;
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [attempt, setAttempt] = useState(0);
  const [adding, setAdding] = useState(false);
  const [resetting, setResetting] = useState<OrganizationAdmin | null>(null);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const apply = useCallback((next: Organization) => setOrg(next), []);

  useEffect(() => {
    let live = true;
    void attempt;
    setLoading(true);
    setLoadError(null);
    getOrganization(id)
      .then(
        (o) => {
          if (live && mounted.current) apply(o);
        },
        (thrown) => {
          if (!live || !mounted.current) return;
          const text = errorText(thrown, "Organisation introuvable");
          setLoadError(text);
          Alert.alert("Erreur", text);
        },
      )
      .finally(() => {
        if (live && mounted.current) setLoading(false);
      });
    return () => {
      live = false;
    };
  }, [id, apply, attempt]);

  const detail = useBinding(id, `Modification de ${org?.name ?? "l'organisation"} refusée`);
  const save = useAction(
    async (body: OrganizationUpdateBody, success?: string) => ({
      body,
      success,
      sent: draft.get(),
      next: await updateOrganization(id, body),
    }),
    detail,
    {
      key: platformWrites.save(id),
      // The answer gives back to the organisation a saved draft only while it still reads as sent,
      // and leaves every other draft, and anything typed during the request, as it stands. Once the
      // detail has gone, the drafts stay: they read as what was saved, which an opening read before
      // the answer would not show.
      done: ({ body, success, sent, next }) => {
        const owned = ownedDrafts(body);
        setOrg(next);
        draft.clearSent({
          ...(owned.info ? { name: sent.name, domain: sent.domain } : {}),
          ...(owned.branding ? { branding: sent.branding } : {}),
        });
        if (success) Alert.alert("Enregistré", success);
      },
      // The view goes back to the organisation last received; what the operator typed elsewhere stays.
      failed: (thrown) => Alert.alert("Modification impossible", errorText(thrown, "Erreur inconnue")),
    },
  );

  if (loading || !org)
    return (
      <View style={cs.page}>
        <TopBar>
          <BarLink label="‹ Retour" onPress={onBack} />
        </TopBar>
        <View style={{ flex: 1, alignItems: "center", justifyContent: "center", padding: 16 }}>
          <ListState
            load={{ error: loadError, loading, reload: () => setAttempt((n) => n + 1) }}
            empty
            spinnerColor={palette.primary}
            testID="org-detail"
          />
        </View>
      </View>
    );

  const askStatus = () => {
    if (org.isActive)
      Alert.alert(
        "Suspendre cette organisation ?",
        "Plus personne de cette organisation ne pourra se connecter ni renouveler sa session. Les données sont conservées.",
        [
          { text: "Annuler", style: "cancel" },
          { text: "Suspendre", style: "destructive", onPress: () => void save.run({ isActive: false }) },
        ],
      );
    else
      Alert.alert(
        "Réactiver cette organisation ?",
        "Le personnel de cette organisation pourra de nouveau se connecter.",
        [
          { text: "Annuler", style: "cancel" },
          { text: "Réactiver", onPress: () => void save.run({ isActive: true }) },
        ],
      );
  };
  const setBrand = (key: keyof Branding) => (text: string) =>
    draft.set({ branding: branding ? { ...branding, [key]: text } : branding });

  return (
    <View style={cs.page} testID="org-detail">
      <TopBar>
        <BarLink label="‹ Retour" onPress={onBack} />
        <Text style={cs.title}>{org.name}</Text>
        <StatusBadge active={org.isActive} />
      </TopBar>
      <ScrollView contentContainerStyle={cs.body}>
        <View style={cs.card}>
          <Text style={cs.muted}>{`Code de connexion : ${org.slug}`}</Text>
          {org.counts ? (
            <Text style={cs.muted}>
              {`${org.counts.stores} magasin(s) · ${org.counts.users} utilisateur(s) · ${org.counts.orders} commande(s) · ${org.counts.customers ?? 0} client(s)`}
            </Text>
          ) : null}
        </View>
        <SectionTitle title="Informations" />
        <Field label="Nom" value={name} onChange={(text) => draft.set({ name: text })} />
        <Field
          label="Nom de domaine du site"
          autoCapitalize="none"
          hint="Optionnel, ex. menu.cafe-central.mg. Laissez vide pour retirer le domaine."
          value={domain}
          onChange={(text) => draft.set({ domain: text })}
        />
        <OutlineButton
          label="Enregistrer les informations"
          disabled={save.busy}
          onPress={() => void save.run(informationBody(name, domain), "Informations mises à jour.")}
        />
        {branding ? (
          <>
            <SectionTitle title="Marque" />
            <Field
              label="Nom affiché"
              value={branding.restaurantName}
              onChange={setBrand("restaurantName")}
            />
            <Field
              label="Titre du menu public"
              value={branding.publicMenuTitle}
              onChange={setBrand("publicMenuTitle")}
            />
            <Field
              label="Couleur principale"
              hint="Format #RRGGBB"
              autoCapitalize="none"
              value={branding.brandPrimaryColor}
              onChange={setBrand("brandPrimaryColor")}
            />
            <Field
              label="Couleur d'accent"
              hint="Format #RRGGBB"
              autoCapitalize="none"
              value={branding.brandAccentColor}
              onChange={setBrand("brandAccentColor")}
            />
            <Field label="Devise" value={branding.currency} onChange={setBrand("currency")} />
            <OutlineButton
              label="Enregistrer la marque"
              disabled={save.busy}
              onPress={() => void save.run({ branding }, "Marque mise à jour.")}
            />
          </>
        ) : null}
        <SectionTitle title="Fonctionnalités" />
        {catalog.map((f) => (
          <FeatureRow
            key={f.key}
            label={f.label}
            description={f.description}
            value={org.features[f.key] === true}
            disabled={save.busy}
            onChange={(on) => void save.run({ features: { [f.key]: on } })}
          />
        ))}
        <SectionTitle title="Administrateurs" />
        {(org.admins ?? []).map((a) => (
          <View key={a.id} style={[cs.card, cs.row]}>
            <View style={{ flex: 1 }}>
              <Text style={{ fontWeight: "700", color: palette.text }}>{a.fullName}</Text>
              <Text style={cs.muted}>{`${a.email}${a.isActive ? "" : "  ·  désactivé"}`}</Text>
            </View>
            <OutlineButton label="Mot de passe" onPress={() => setResetting(a)} />
          </View>
        ))}
        <OutlineButton
          label="+ Ajouter un administrateur"
          testID="org-add-admin"
          onPress={() => setAdding(true)}
        />
        <SectionTitle title="Zone sensible" />
        <Pressable
          accessibilityRole="button"
          accessibilityState={{ disabled: save.busy }}
          disabled={save.busy}
          style={[org.isActive ? cs.dangerButton : cs.primary, save.busy && { opacity: 0.5 }]}
          onPress={askStatus}
        >
          <Text style={cs.primaryText}>
            {org.isActive ? "Suspendre l'organisation" : "Réactiver l'organisation"}
          </Text>
        </Pressable>
      </ScrollView>
      <AddOrganizationAdminModal
        visible={adding}
        orgId={id}
        onClose={() => setAdding(false)}
        onAdded={(next) => {
          setAdding(false);
          // The drafts being typed stay as they are.
          if (next) setOrg(next);
        }}
      />
      <ResetAdminPasswordModal orgId={id} admin={resetting} onClose={() => setResetting(null)} />
    </View>
  );
}

/** The organisation read again, or null when it cannot be. */
const NO_ADMIN = { fullName: "", email: "", password: "" };

const reread = (orgId: string): Promise<Organization | null> => getOrganization(orgId).catch(() => null);

function AddOrganizationAdminModal({
  visible,
  orgId,
  onClose,
  onAdded,
}: {
  visible: boolean;
  orgId: string;
  onClose: () => void;
  onAdded: (org: Organization | null) => void;
}) {
  // The form starts afresh at each opening, and carries a password: it is the opening's own. The
  // addition is known by its key on every opening, busy and sent once.
  const form = useOpeningDraft(NO_ADMIN);
  const typed = useDraftValue(form, (shown) => shown);
  const email = typed.email;
  useEffect(() => {
    if (visible) form.set(NO_ADMIN);
  }, [visible, form]);
  const showing = useShowing(visible);
  // One administrator added per intent, kept until its outcome is known: pressed again after a lost
  // answer, the addition is read back, never made twice.
  const addKey = platformWrites.addAdmin(orgId);
  const addIntent = useIntent(addKey, {
    // Named by what the lost press sent, whatever the form holds since.
    recorded: (_answer, kept) => {
      const sent = kept as { email: string } | undefined;
      Alert.alert("Administrateur ajouté", `L'administrateur ${sent?.email ?? ""} est ajouté.`);
      void reread(orgId).then(onAdded);
    },
  });
  const shown = useBinding(showing, `Ajout de l'administrateur ${email.trim()} refusé`);
  const add = useAction(
    async () => {
      const { fullName, email, password } = form.get();
      if (!fullName.trim() || !email.trim() || !password) {
        Alert.alert("Champs manquants", "Nom, email et mot de passe sont obligatoires.");
        return null;
      }
      const body = { fullName: fullName.trim(), email: email.trim(), password };
      if ((await addIntent.send(body, (key) => addOrganizationAdmin(orgId, body, key), body)) === undefined)
        return null;
      // The admin is added: a failed reload of the sheet is no refusal of the write.
      return { next: await reread(orgId) };
    },
    shown,
    {
      key: addKey,
      done: (added) => {
        if (!added) return;
        if (!added.next)
          Alert.alert(
            "Administrateur ajouté",
            "Administrateur ajouté, mais la fiche n'a pas pu être rechargée.",
          );
        onAdded(added.next);
      },
      failed: (thrown) => Alert.alert("Ajout impossible", errorText(thrown, "Erreur inconnue")),
    },
  );
  return (
    <FormModal
      visible={visible}
      onClose={onClose}
      title="Nouvel administrateur"
      submitLabel="Ajouter"
      busy={add.busy}
      onSubmit={() => void add.run()}
      submitTestID="org-add-admin-submit"
    >
      <Field label="Nom complet" value={typed.fullName} onChange={(text) => form.set({ fullName: text })} />
      <EmailField label="Email" value={typed.email} onChange={(text) => form.set({ email: text })} />
      <PasswordField
        label="Mot de passe"
        value={typed.password}
        onChange={(text) => form.set({ password: text })}
      />
    </FormModal>
  );
}

function ResetAdminPasswordModal({
  orgId,
  admin,
  onClose,
}: {
  orgId: string;
  admin: OrganizationAdmin | null;
  onClose: () => void;
}) {
  const [password, setPassword] = useState("");
  const adminId = admin?.id;
  useEffect(() => {
    void adminId;
    setPassword("");
  }, [adminId]);
  const showing = useShowing(admin !== null);
  const shown = useBinding(
    admin ? `${admin.id}:${showing}` : null,
    admin ? `Réinitialisation du mot de passe de ${admin.fullName} refusée` : null,
  );
  const reset = useAction(
    async () => {
      if (!admin) return null;
      await resetOrganizationAdminPassword(orgId, admin.id, password);
      return admin;
    },
    shown,
    {
      key: platformWrites.resetPassword(orgId, admin?.id ?? ""),
      done: (done) => {
        if (!done) return;
        Alert.alert(
          "Mot de passe réinitialisé",
          `${done.fullName} peut se connecter avec le nouveau mot de passe.`,
        );
        onClose();
      },
      failed: (thrown) => Alert.alert("Réinitialisation impossible", errorText(thrown, "Erreur inconnue")),
    },
  );
  return (
    <FormModal
      visible={admin !== null}
      onClose={onClose}
      title="Nouveau mot de passe"
      submitLabel="Valider"
      busy={reset.busy}
      onSubmit={() => void reset.run()}
    >
      <Text style={cs.muted}>{admin ? `${admin.fullName} · ${admin.email}` : ""}</Text>
      <PasswordField label="Nouveau mot de passe" value={password} onChange={setPassword} />
    </FormModal>
  );
}
