/**
 * "Paramètres": the organisation's settings (administrators save them), the options that live on
 * this device (language, automatic printing, spoken announcements) and the active store, as an
 * accordion of sections; the printer screen, the store picker, the store editor and the store access
 * view replace the list while they are shown.
 */
import { type ReactNode, useEffect, useRef, useState } from "react";
import { LayoutAnimation, Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { useSafeAreaInsets } from "react-native-safe-area-context";
import { ListState } from "@/components/ListState";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { useBinding } from "@/hooks";
import { useAppLanguage } from "@/i18n/LanguageProvider";
import type { Config } from "@/models/config";
import { STORE_LOCKED_BY_SHIFT } from "@/models/shift";
import type { Store } from "@/models/store";
import { errorText, useAction, useServerLoad, useSessionClient } from "@/queries/core";
import { configQuery, settingsWrites } from "@/queries/settings";
import { loadPrinterConfig, updatePrinterConfig } from "@/services/printer/printerStorage";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { areAnnouncementsEnabled, setAnnouncementsEnabled } from "@/utils/announcements";
import { brandName } from "@/utils/brand";
import { PrinterScreen } from "../PrinterScreen";
import { registerFcmToken, StoreSelectScreen } from "../StoreSelectScreen";
import { AccountsSection } from "./AccountsSection";
import { BillardFields, MetricsSummary, RestaurantFields, WhatsAppFields } from "./ConfigSections";
import { AdsSection, useAdSlides, useWhatsappLink, WhatsAppStatusBlock } from "./MarketingSections";
import { StoreEditor } from "./StoreEditor";
import { StoresSection } from "./StoresSection";
import { StoreUsersScreen } from "./StoreUsersScreen";
import {
  Choice,
  SAVE_FAILED,
  SaveButton,
  SettingsSection,
  SettingsToggle,
  StatusLine,
  settingsStyles as ss,
} from "./settingsParts";
import {
  type ConfigForm,
  configToForm,
  planConfigSave,
  refillForm,
  type SectionKey,
  visibleSections,
} from "./settingsRules";
import { TablesSettingsSlot } from "./TablesSettingsSlot";

type SubView =
  | { kind: "printer" }
  | { kind: "storePicker" }
  | { kind: "storeAccess"; storeId: string; storeName: string }
  | { kind: "storeEditor"; store: Store | null };

type SaveOrigin = "restaurant" | "billard" | "whatsapp";

function readPrintingSwitches() {
  const c = loadPrinterConfig();
  return { enabled: c.enabled, printReceipt: c.printReceipt, printKitchen: c.printKitchen };
}

export function SettingsScreen() {
  const { currentUser, hasFeature, logout } = useAuth();
  const configLoad = useServerLoad(configQuery, { initial: null as Config | null, keepData: true });
  const config = configLoad.data;
  const client = useSessionClient();
  const { activeStore, activeShift, accessibleStores, loadAccessibleStores, setActiveStore } = usePos();
  const { currentLanguage, setLanguage, supportedLanguages } = useAppLanguage();
  const insets = useSafeAreaInsets();
  const isAdmin = currentUser?.role === "ADMIN";

  const [open, setOpen] = useState<SectionKey | null>(null);
  const [subView, setSubView] = useState<SubView | null>(null);
  const [form, setForm] = useState<ConfigForm>(() => configToForm(config));
  const [status, setStatus] = useState<{
    origin: SaveOrigin;
    kind: "idle" | "ok" | "error";
    message?: string;
  }>({
    origin: "restaurant",
    kind: "idle",
  });
  const [printing, setPrinting] = useState(readPrintingSwitches);
  const [announcements, setAnnouncements] = useState(areAnnouncementsEnabled);
  const [storesTick, setStoresTick] = useState(0);
  const [billardTick, setBillardTick] = useState(0);

  // Every new settings record refills the fields left as the previous record had them; what was
  // typed since stays.
  // The fields of a save just made take the record it reloads, as the back-end kept them.
  const shownConfig = useRef(config);
  const sentForm = useRef<ConfigForm | null>(null);
  useEffect(() => {
    const previous = shownConfig.current;
    shownConfig.current = config;
    if (previous === config) return;
    const sent = sentForm.current;
    sentForm.current = null;
    setForm((typed) => refillForm(typed, previous, config, sent));
  }, [config]);

  const whatsapp = useWhatsappLink(isAdmin && hasFeature("whatsapp"));
  const ads = useAdSlides(isAdmin);

  const configRef = useRef(config);
  configRef.current = config;
  // The settings are the organisation's: a save refused once the sheet has gone is still told.
  const sheet = useBinding("settings", "Enregistrement des paramètres refusé");
  const save = useAction(
    async (origin: SaveOrigin) => {
      const loaded = configRef.current;
      if (!loaded) return;
      const typed = form;
      setStatus({ origin, kind: "idle" });
      const plan = planConfigSave(typed, loaded);
      if (plan.kind === "invalid") {
        setStatus({ origin, kind: "error", message: plan.message });
        return;
      }
      // Nothing differs from the saved settings: they are saved as they stand.
      if (plan.kind === "unchanged") {
        setStatus({ origin, kind: "ok" });
        return;
      }
      await settingsWrites.patchConfig(plan.body);
      sentForm.current = typed;
      setStatus({ origin, kind: "ok" });
      await client.invalidate(configQuery.key);
    },
    sheet,
    {
      key: ["config", "save"],
      failed: (failure, origin) => {
        const reason = errorText(failure, "");
        setStatus({ origin, kind: "error", message: reason && `${SAVE_FAILED} : ${reason}` });
      },
    },
  );

  const sections = visibleSections({
    role: currentUser?.role,
    hasFeature,
    hasActiveStore: activeStore !== null,
  });
  const toggle = (key: SectionKey) => {
    LayoutAnimation.configureNext?.(LayoutAnimation.Presets.easeInEaseOut);
    const next = open === key ? null : key;
    setOpen(next);
    if (next === "whatsapp") whatsapp.refresh();
    if (next === "ads") ads.reload();
    if (next === "stores") setStoresTick((n) => n + 1);
    if (next === "billard") setBillardTick((n) => n + 1);
  };
  /** The value and change handler of one member of the form, for its field or switch. */
  const field = <K extends keyof ConfigForm>(key: K) => ({
    value: form[key],
    onChange: (value: ConfigForm[K]) => setForm((f) => ({ ...f, [key]: value })),
  });
  const fold = (key: SectionKey) => ({ open: open === key, onToggle: () => toggle(key) });

  const storePrinting = (next: typeof printing) => {
    setPrinting(next);
    const stored = loadPrinterConfig();
    const name = stored.restaurantName.trim() ? undefined : config?.restaurantName || brandName();
    updatePrinterConfig(name === undefined ? next : { ...next, restaurantName: name });
  };

  const saveButton = (origin: SaveOrigin) => (
    <SaveButton
      testID={`settings-save-${origin}`}
      busy={save.busy}
      disabled={config === null}
      onPress={() => void save.run(origin)}
    />
  );
  const statusOf = (origin: SaveOrigin) =>
    status.origin === origin ? <StatusLine status={status.kind} message={status.message} /> : null;
  const saveRow = (origin: SaveOrigin) => (
    <>
      {saveButton(origin)}
      {statusOf(origin)}
    </>
  );

  const subViewShown = (): ReactNode => {
    if (subView?.kind === "printer")
      return (
        <PrinterScreen
          onBack={() => {
            setPrinting(readPrintingSwitches());
            setSubView(null);
          }}
        />
      );
    if (subView?.kind === "storePicker")
      return (
        <StoreSelectScreen
          stores={accessibleStores}
          onSelect={(store) => {
            setActiveStore(store);
            void registerFcmToken(isAdmin ? undefined : store.id).catch(() => undefined);
            setSubView(null);
          }}
          onSignOut={() => void logout()}
        />
      );
    if (subView?.kind === "storeAccess")
      return (
        <View style={styles.flex}>
          <Pressable accessibilityRole="button" style={styles.backBar} onPress={() => setSubView(null)}>
            <Text style={styles.backText}>← Retour aux paramètres</Text>
          </Pressable>
          <StoreUsersScreen storeId={subView.storeId} storeName={subView.storeName} />
        </View>
      );
    if (subView?.kind === "storeEditor")
      return (
        <StoreEditor
          store={subView.store}
          onClose={(changed) => {
            setSubView(null);
            if (changed) setStoresTick((n) => n + 1);
          }}
        />
      );
    return null;
  };

  const body: Record<SectionKey, () => ReactNode> = {
    lang: () => (
      <SettingsSection key="lang" icon="🌐" title="Langue" {...fold("lang")}>
        <Choice label="Langue" options={supportedLanguages} value={currentLanguage} onChange={setLanguage} />
      </SettingsSection>
    ),
    restaurant: () => (
      <SettingsSection
        key="restaurant"
        testID="settings-restaurant"
        icon="🏪"
        title="Restaurant"
        {...fold("restaurant")}
      >
        <ListState
          load={configLoad}
          empty={false}
          failure="Paramètres indisponibles"
          testID="settings-config"
        />
        <RestaurantFields field={field} />
        {isAdmin ? saveRow("restaurant") : null}
      </SettingsSection>
    ),
    billard: () => (
      <SettingsSection key="billard" icon="🎱" title="Billard" {...fold("billard")}>
        {isAdmin ? <BillardFields field={field} /> : null}
        <SettingsToggle
          label="Annonces vocales"
          sub="Voix au démarrage, 10 min avant la fin, et à l'arrêt d'une session — sur cet appareil uniquement"
          value={announcements}
          onChange={(next) => {
            setAnnouncements(next);
            setAnnouncementsEnabled(next);
          }}
        />
        {isAdmin ? (
          <>
            {saveRow("billard")}
            {hasFeature("billiard") && activeStore ? (
              <>
                <View style={ss.separator} />
                <TablesSettingsSlot storeId={activeStore.id} reloadKey={billardTick} />
              </>
            ) : null}
          </>
        ) : null}
      </SettingsSection>
    ),
    whatsapp: () => (
      <SettingsSection key="whatsapp" icon="💬" title="WhatsApp" {...fold("whatsapp")}>
        <WhatsAppStatusBlock link={whatsapp} />
        <WhatsAppFields field={field} form={form} />
        {saveRow("whatsapp")}
      </SettingsSection>
    ),
    printer: () => (
      <SettingsSection
        key="printer"
        testID="settings-printer"
        icon="🖨️"
        title="Imprimante thermique"
        {...fold("printer")}
      >
        <SettingsToggle
          label="Impression automatique"
          sub="Active l'impression à chaque vente confirmée"
          value={printing.enabled}
          onChange={(enabled) => storePrinting({ ...printing, enabled })}
        />
        {printing.enabled ? (
          <>
            <SettingsToggle
              label="Ticket caisse (reçu client)"
              value={printing.printReceipt}
              onChange={(printReceipt) => storePrinting({ ...printing, printReceipt })}
            />
            <SettingsToggle
              label="Ticket cuisine (livreur)"
              value={printing.printKitchen}
              onChange={(printKitchen) => storePrinting({ ...printing, printKitchen })}
            />
          </>
        ) : null}
        <Pressable
          accessibilityRole="button"
          style={ss.redButton}
          onPress={() => setSubView({ kind: "printer" })}
        >
          <Text style={ss.redButtonText}>🖨️ Gérer les imprimantes</Text>
        </Pressable>
      </SettingsSection>
    ),
    ads: () => (
      <SettingsSection
        key="ads"
        icon="📢"
        title={ads.error === null ? `Publicités (${ads.slides.length}/3)` : "Publicités"}
        {...fold("ads")}
      >
        <AdsSection ads={ads} />
      </SettingsSection>
    ),
    accounts: () => (
      <SettingsSection
        key="accounts"
        testID="settings-accounts"
        icon="👥"
        title="Comptes staff & admin"
        {...fold("accounts")}
      >
        <AccountsSection />
      </SettingsSection>
    ),
    stores: () => (
      <SettingsSection
        key="stores"
        testID="settings-stores"
        icon="🏬"
        title="Magasins & Points de vente"
        {...fold("stores")}
      >
        <StoresSection
          reloadKey={storesTick}
          activeStoreId={activeStore?.id ?? null}
          onEdit={(store) => setSubView({ kind: "storeEditor", store })}
          onAccess={(store) => setSubView({ kind: "storeAccess", storeId: store.id, storeName: store.name })}
        />
      </SettingsSection>
    ),
    activeStore: () => (
      <Pressable
        key="activeStore"
        accessibilityRole="button"
        testID="settings-active-store"
        style={styles.row}
        onPress={() => {
          if (activeShift) {
            Alert.alert(STORE_LOCKED_BY_SHIFT.title, STORE_LOCKED_BY_SHIFT.message);
            return;
          }
          void loadAccessibleStores().catch(() => undefined);
          setSubView({ kind: "storePicker" });
        }}
      >
        <Text style={styles.rowIcon}>🏪</Text>
        <View style={styles.flex}>
          <Text style={styles.rowTitle}>Magasin actif</Text>
          {activeStore ? <Text style={ss.grey}>{activeStore.name}</Text> : null}
        </View>
        <Text style={styles.chevron}>›</Text>
      </Pressable>
    ),
    metrics: () => (
      <SettingsSection key="metrics" icon="📊" title="Métriques & Audit" {...fold("metrics")}>
        <MetricsSummary />
      </SettingsSection>
    ),
  };

  // A sub-view covers the section list, which stays mounted underneath with all it holds.
  return (
    <View style={styles.flex}>
      {subViewShown()}
      <ScrollView
        testID="settings-screen"
        style={[styles.page, subView !== null && styles.hidden]}
        contentContainerStyle={[styles.content, { paddingBottom: insets.bottom + 40 }]}
      >
        {sections.map((key) => body[key]())}
      </ScrollView>
    </View>
  );
}

const styles = StyleSheet.create({
  flex: { flex: 1 },
  hidden: { display: "none" },
  page: { flex: 1, backgroundColor: colors.palette.gray100 },
  content: { padding: 16, maxWidth: 860, width: "100%", alignSelf: "center" },
  row: {
    flexDirection: "row",
    alignItems: "center",
    gap: 12,
    backgroundColor: colors.palette.white,
    borderRadius: 14,
    padding: 16,
    marginBottom: 12,
  },
  rowIcon: { fontSize: 20 },
  rowTitle: { fontWeight: "700", fontSize: 16, color: colors.palette.gray900 },
  chevron: { fontSize: 22, color: colors.palette.gray400 },
  backBar: {
    padding: 14,
    backgroundColor: colors.palette.white,
    borderBottomWidth: 1,
    borderBottomColor: colors.palette.gray200,
  },
  backText: { color: colors.palette.primary500, fontWeight: "600" },
});
