/**
 * "Imprimantes": the ticket settings (logo, texts, QR code, automatic printing), the saved printers
 * with their test print, default choice and removal, and the flow that adds a printer.
 */
import { type ReactNode, useState } from "react";
import {
  ActivityIndicator,
  Image,
  Pressable,
  ScrollView,
  Switch,
  Text,
  TextInput,
  type TextStyle,
  useWindowDimensions,
  View,
  type ViewStyle,
} from "react-native";
import { useAction, useBinding, useLoad } from "@/hooks";
import {
  PRINTER_TYPE_INFO,
  PRINTER_TYPES,
  type PrinterConfig,
  type PrinterRecord,
  type PrinterType,
} from "@/models/printer";
import { pickImageFile, resizeLogo } from "@/services/printer/logoImport";
import {
  addPrinter,
  getDefaultId,
  listPrinters,
  loadPrinterConfig,
  normalizePort,
  removePrinter,
  setDefaultPrinter,
  TEST_TICKET_ORDER,
  updatePrinterConfig,
} from "@/services/printer/printerStorage";
import { printJobToPrinter, reasonText } from "@/services/printer/printService";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { brandName, useBrandName } from "@/utils/brand";
import {
  getHostPlatform,
  isDesktopHost,
  listHostUsbPrinters,
  listWindowsPrinters,
} from "@/utils/hostPrinterBridge";
import { buildReceiptBytes } from "@/utils/ticketFormatter";

const RED = colors.tint;
/** The project's own build command, named where a feature needs another build. */
const BUILD_COMMAND = "make run";

/** One device of a scan. */
interface ScanRow {
  key: string;
  device_name: string;
  vendor_id: string;
  product_id: string;
  /** A spooler queue (no ids), rather than a USB device. */
  queue: boolean;
}

type View_ = "main" | "type" | "scan" | "form";

/** The detail line of a printer card. */
export function printerDetail(printer: PrinterRecord): string {
  let where: string;
  if (printer.type === "BT") where = printer.macAddress ?? "";
  else if (printer.type === "USB")
    where = printer.windowsPrinterName
      ? printer.windowsPrinterName
      : `VID:${printer.vendorId ?? ""} PID:${printer.productId ?? ""}`;
  else where = `${printer.host ?? ""}:${printer.port ?? 9100}`;
  return `${where} · ${printer.widthMM}mm`;
}

/** What a failed test print shows: title and body. */
export function testFailureAlert(failure: unknown): [string, string] {
  const reason = reasonText(failure);
  if (reason.includes("failed to connected") || reason.includes("not initialized"))
    return ["Connexion échouée", "Débranchez et rebranchez le câble USB-OTG, puis réessayez."];
  return ["Erreur impression", reason || "Connexion échouée"];
}

function rebuildRequired(module: "Bluetooth" | "USB"): void {
  Alert.alert("Rebuild requis", `Le module ${module} nécessite un rebuild natif.\n\n${BUILD_COMMAND}`);
}

function scanFailure(failure: unknown): void {
  const reason = reasonText(failure);
  if (reason === "No Device Found") return;
  if (/not enabled|bluetooth/i.test(reason)) {
    Alert.alert(
      "Bluetooth désactivé",
      "Activez le Bluetooth sur votre téléphone puis réessayez.\n\nRéglages → Bluetooth → Activer",
    );
    return;
  }
  Alert.alert("Erreur", reason || "Scan échoué");
}

/** The host's spooler queues and USB devices; a list that fails alone is left out. */
async function scanUsb(): Promise<ScanRow[]> {
  const platform = await getHostPlatform();
  const [queues, devices] = await Promise.allSettled([
    platform === "windows" ? listWindowsPrinters() : Promise.resolve([]),
    listHostUsbPrinters(),
  ]);
  if (queues.status === "rejected" && devices.status === "rejected") throw queues.reason;
  const rows: ScanRow[] = [];
  if (queues.status === "fulfilled")
    for (const q of queues.value)
      rows.push({ key: `q:${q.name}`, device_name: q.name, vendor_id: "", product_id: "", queue: true });
  if (devices.status === "fulfilled")
    devices.value.forEach((d, i) => {
      rows.push({
        key: `u:${i}:${d.vendor_id}:${d.product_id}`,
        device_name: d.name,
        vendor_id: String(d.vendor_id),
        product_id: String(d.product_id),
        queue: false,
      });
    });
  return rows;
}

export function PrinterScreen({ onBack }: { onBack?: () => void }) {
  const brand = useBrandName();
  const { width: windowWidth } = useWindowDimensions();
  const [settings, setSettings] = useState<PrinterConfig>(() => loadPrinterConfig());
  const [listTick, setListTick] = useState(0);
  const list = useLoad(async () => ({ printers: listPrinters(), defaultId: getDefaultId() }), [], {
    initial: { printers: [] as PrinterRecord[], defaultId: null as string | null },
    keepData: true,
    reloadKey: listTick,
  });
  const refreshList = () => setListTick((n) => n + 1);

  // Adding flow.
  const [view, setView] = useState<View_>("main");
  const [type, setType] = useState<PrinterType>("USB");
  const [scanTick, setScanTick] = useState(0);
  const [chosen, setChosen] = useState<ScanRow | null>(null);
  const [host, setHost] = useState("");
  const [port, setPort] = useState("9100");
  const [name, setName] = useState("");
  const [width, setWidth] = useState(80);
  const scan = useLoad(
    async () => {
      try {
        return await scanUsb();
      } catch (failure) {
        scanFailure(failure);
        return [];
      }
    },
    [scanTick],
    { initial: [] as ScanRow[], enabled: view === "scan" },
  );

  /** Stores only the changed keys over what is stored now, and shows the result. */
  const edit = (changes: Partial<PrinterConfig>) => setSettings(updatePrinterConfig(changes));

  // The printers, the logo and the test tickets belong to the till, whatever view is shown.
  const printerScreen = useBinding("printer", null);
  const logoImport = useAction(async () => {
    try {
      const file = await pickImageFile();
      if (!file) return;
      const logo = await resizeLogo(file);
      edit({ logoBase64: logo.base64, logoWidth: logo.width, logoHeight: logo.height });
    } catch (failure) {
      Alert.alert("Erreur", reasonText(failure) || "Impossible d'importer l'image");
    }
  }, printerScreen);

  const [testing, setTesting] = useState<string | null>(null);
  const testPrint = useAction(async (printer: PrinterRecord) => {
    setTesting(printer.id);
    try {
      const bytes = buildReceiptBytes(TEST_TICKET_ORDER, {
        restaurantName: settings.restaurantName || brandName(),
        headerText: settings.headerText,
        footerText: settings.footerText,
        showQRCode: settings.showQRCode,
        qrUrl: settings.qrUrl,
        hasLogo: settings.logoBase64 !== "",
      });
      await printJobToPrinter(bytes, true, printer, settings);
      Alert.alert("Test", "Ticket de test imprimé ✓");
    } catch (failure) {
      const [title, body] = testFailureAlert(failure);
      Alert.alert(title, body);
    } finally {
      setTesting(null);
    }
  }, printerScreen);

  const startAdding = () => {
    setType("USB");
    setChosen(null);
    setHost("");
    setPort("9100");
    setName("");
    setWidth(80);
    setView("type");
  };

  const chooseType = (next: PrinterType) => {
    setType(next);
    setChosen(null);
    if (next === "NET") {
      setView("form");
    } else if (next === "BT") {
      rebuildRequired("Bluetooth");
    } else if (!isDesktopHost()) {
      rebuildRequired("USB");
    } else {
      setScanTick((n) => n + 1);
      setView("scan");
    }
  };

  const choose = (row: ScanRow) => {
    setChosen(row);
    setName(row.device_name);
    setView("form");
  };

  const submit = () => {
    const trimmed = name.trim();
    if (!trimmed) return Alert.alert("Validation", "Donnez un nom à l'imprimante");
    if (type !== "NET" && !chosen) return Alert.alert("Validation", "Sélectionnez un appareil");
    if (type === "NET" && !host.trim()) return Alert.alert("Validation", "Adresse IP requise");
    const base = { name: trimmed, type, widthMM: width };
    if (type === "NET") addPrinter({ ...base, host: host.trim(), port: normalizePort(port) });
    else if (chosen?.queue) addPrinter({ ...base, windowsPrinterName: chosen.device_name });
    else addPrinter({ ...base, vendorId: chosen?.vendor_id, productId: chosen?.product_id });
    refreshList();
    setView("main");
  };

  const confirmRemove = (printer: PrinterRecord) =>
    Alert.alert("Supprimer ?", `"${printer.name}" sera retiré.`, [
      { text: "Annuler", style: "cancel" },
      {
        text: "Supprimer",
        style: "destructive",
        onPress: () => {
          removePrinter(printer.id);
          refreshList();
        },
      },
    ]);

  if (view === "type") {
    return (
      <View style={$page} testID="printer-type">
        <Header left={{ text: "Annuler", onPress: () => setView("main") }} title="Type de connexion" />
        <ScrollView contentContainerStyle={$content}>
          {PRINTER_TYPES.map((t) => (
            <Pressable
              key={t}
              accessibilityRole="button"
              testID={`printer-type-${t}`}
              onPress={() => chooseType(t)}
              style={[$card, $typeCard]}
            >
              <Text style={$typeIcon}>{PRINTER_TYPE_INFO[t].icon}</Text>
              <View style={$grow}>
                <Text style={$cardName}>{PRINTER_TYPE_INFO[t].label}</Text>
                <Text style={$detail}>{PRINTER_TYPE_INFO[t].subtitle}</Text>
              </View>
              <Text style={$chevron}>›</Text>
            </Pressable>
          ))}
        </ScrollView>
      </View>
    );
  }

  if (view === "scan") {
    return (
      <View style={$page} testID="printer-scan">
        <Header
          left={{ text: "← Retour", onPress: () => setView("type") }}
          title={type === "BT" ? "Appareils Bluetooth" : "Périphériques USB"}
          right={{ text: "Actualiser", onPress: () => scan.reload(), disabled: scan.loading, red: true }}
        />
        <ScrollView contentContainerStyle={$content}>
          {scan.loading ? (
            <ActivityIndicator color={RED} style={$spinner} />
          ) : scan.data.length === 0 ? (
            <Text style={$emptyText}>
              {type === "BT"
                ? "Aucun appareil BT couplé.\nAssociez l'imprimante dans les réglages Bluetooth Android d'abord."
                : "Aucun périphérique USB détecté.\nVérifiez la connexion USB-OTG."}
            </Text>
          ) : (
            scan.data.map((row) => (
              <Pressable
                key={row.key}
                accessibilityRole="button"
                testID={`scan-row-${row.key}`}
                onPress={() => choose(row)}
                style={$card}
              >
                <Text style={$cardName}>{row.device_name || "Appareil inconnu"}</Text>
                <Text style={$detail}>
                  {row.queue ? "File d'impression" : `ID: ${row.vendor_id} / ${row.product_id}`}
                </Text>
              </Pressable>
            ))
          )}
        </ScrollView>
      </View>
    );
  }

  if (view === "form") {
    return (
      <View style={$page} testID="printer-form">
        <Header
          left={{ text: "← Retour", onPress: () => setView(type === "NET" ? "type" : "scan") }}
          title="Configurer"
          right={{ text: "Ajouter", onPress: submit, red: true, bold: true }}
        />
        <ScrollView contentContainerStyle={$content}>
          <View style={$card}>
            {type === "NET" ? (
              <>
                <Field label="Adresse IP">
                  <TextInput
                    value={host}
                    onChangeText={setHost}
                    placeholder="192.168.1.100"
                    keyboardType="numeric"
                    autoCapitalize="none"
                    placeholderTextColor={colors.faint}
                    style={$input}
                    testID="printer-host"
                  />
                </Field>
                <Field label="Port">
                  <TextInput
                    value={port}
                    onChangeText={setPort}
                    placeholder="9100"
                    keyboardType="number-pad"
                    placeholderTextColor={colors.faint}
                    style={$input}
                    testID="printer-port"
                  />
                </Field>
              </>
            ) : null}
            <Field label="Nom affiché">
              <TextInput
                value={name}
                onChangeText={setName}
                placeholder="Ex: Caisse principale"
                placeholderTextColor={colors.faint}
                style={$input}
                testID="printer-name"
              />
            </Field>
            <Field label="Largeur du papier">
              <View style={$widths}>
                {[58, 80].map((mm) => (
                  <Pressable
                    key={mm}
                    accessibilityRole="button"
                    onPress={() => setWidth(mm)}
                    style={[$widthButton, width === mm && $widthChosen]}
                  >
                    <Text style={[$widthText, width === mm && $widthTextChosen]}>{`${mm} mm`}</Text>
                  </Pressable>
                ))}
              </View>
            </Field>
          </View>
        </ScrollView>
      </View>
    );
  }

  const hasLogo = settings.logoBase64 !== "";
  const { printers, defaultId } = list.data;
  const wide = windowWidth >= 1000;
  return (
    <View style={$page} testID="printer-screen">
      <Header
        left={onBack ? { text: "← Retour", onPress: onBack } : undefined}
        title="Imprimantes"
        right={{ text: "+ Ajouter", onPress: startAdding, red: true, bold: true }}
      />
      <ScrollView contentContainerStyle={[$content, wide && $wideContent]}>
        <View style={wide ? $column : $stack}>
          <Text style={$section}>Paramètres du ticket</Text>
          <View style={$card}>
            <Field label="Logo (en-tête du ticket)">
              {hasLogo ? (
                <View style={$logoRow}>
                  <Image
                    source={{ uri: `data:image/png;base64,${settings.logoBase64}` }}
                    resizeMode="contain"
                    style={$logo}
                    accessibilityLabel="Logo"
                  />
                  <View style={$logoButtons}>
                    <Pressable
                      accessibilityRole="button"
                      disabled={logoImport.busy}
                      onPress={() => void logoImport.run()}
                      style={$smallButton}
                    >
                      {logoImport.busy ? (
                        <ActivityIndicator color={RED} />
                      ) : (
                        <Text style={$smallText}>Changer</Text>
                      )}
                    </Pressable>
                    <Pressable
                      accessibilityRole="button"
                      disabled={logoImport.busy}
                      onPress={() => edit({ logoBase64: "", logoWidth: 0, logoHeight: 0 })}
                      style={[$smallButton, $logoRemove]}
                    >
                      <Text style={$dangerText}>Supprimer</Text>
                    </Pressable>
                  </View>
                </View>
              ) : (
                <Pressable
                  accessibilityRole="button"
                  disabled={logoImport.busy}
                  onPress={() => void logoImport.run()}
                  style={$importButton}
                  testID="logo-import"
                >
                  {logoImport.busy ? (
                    <ActivityIndicator color={RED} />
                  ) : (
                    <Text style={$importText}>+ Importer un logo</Text>
                  )}
                </Pressable>
              )}
            </Field>
            <Field label="Nom du restaurant">
              <TextInput
                value={settings.restaurantName}
                onChangeText={(restaurantName) => edit({ restaurantName })}
                placeholder={brand}
                placeholderTextColor={colors.faint}
                style={$input}
              />
            </Field>
            <Field label="Texte en-tête (optionnel)">
              <TextInput
                value={settings.headerText}
                onChangeText={(headerText) => edit({ headerText })}
                placeholder="Slogan, adresse, horaires…"
                placeholderTextColor={colors.faint}
                style={$input}
              />
            </Field>
            <Field label="Texte bas de page (optionnel)">
              <TextInput
                value={settings.footerText}
                onChangeText={(footerText) => edit({ footerText })}
                placeholder="Merci, revenez nous voir !"
                placeholderTextColor={colors.faint}
                style={$input}
              />
            </Field>
            <SwitchRow
              label="QR code sur le ticket"
              hint="Lien vers votre site ou réseaux"
              value={settings.showQRCode}
              onChange={(showQRCode) => edit({ showQRCode })}
            />
            {settings.showQRCode ? (
              <Field label="URL du QR code">
                <TextInput
                  value={settings.qrUrl}
                  onChangeText={(qrUrl) => edit({ qrUrl })}
                  placeholder="https://www.monrestaurant.mg"
                  autoCapitalize="none"
                  keyboardType="url"
                  placeholderTextColor={colors.faint}
                  style={$input}
                />
              </Field>
            ) : null}
            <SwitchRow
              label="Impression activée"
              hint="Imprimer automatiquement après encaissement"
              value={settings.enabled}
              onChange={(enabled) => edit({ enabled })}
            />
            <SwitchRow
              label="Ticket caisse"
              value={settings.printReceipt}
              onChange={(printReceipt) => edit({ printReceipt })}
            />
            <SwitchRow
              label="Ticket cuisine"
              value={settings.printKitchen}
              onChange={(printKitchen) => edit({ printKitchen })}
            />
          </View>
        </View>
        <View style={wide ? $column : $stack}>
          <Text style={$section}>Imprimantes enregistrées</Text>
          {printers.length === 0 ? (
            <View style={[$card, $empty]}>
              <Text style={$emptyIcon}>🖨️</Text>
              <Text style={$cardName}>Aucune imprimante configurée</Text>
              <Text style={$emptyText}>Ajoutez une imprimante thermique via Bluetooth, USB ou Ethernet.</Text>
              <Pressable accessibilityRole="button" onPress={startAdding} style={$primaryButton}>
                <Text style={$primaryText}>+ Ajouter une imprimante</Text>
              </Pressable>
            </View>
          ) : (
            printers.map((printer) => {
              const isDefault = printer.id === defaultId;
              const info = PRINTER_TYPE_INFO[printer.type] ?? PRINTER_TYPE_INFO.USB;
              return (
                <View
                  key={printer.id}
                  style={[$card, isDefault && $defaultCard]}
                  testID={`printer-${printer.id}`}
                >
                  <View style={$badges}>
                    <Text style={$badge}>{`${info.icon} ${info.label}`}</Text>
                    {isDefault ? <Text style={[$badge, $defaultBadge]}>★ Par défaut</Text> : null}
                  </View>
                  <Text style={$cardName}>{printer.name}</Text>
                  <Text style={$detail}>{printerDetail(printer)}</Text>
                  <View style={$actions}>
                    <Pressable
                      accessibilityRole="button"
                      disabled={testPrint.busy}
                      onPress={() => void testPrint.run(printer)}
                      style={[$actionButton, testPrint.busy && $disabled]}
                      testID={`printer-test-${printer.id}`}
                    >
                      {testing === printer.id ? (
                        <ActivityIndicator color={RED} />
                      ) : (
                        <Text style={$actionText}>🖨️ Tester</Text>
                      )}
                    </Pressable>
                    {isDefault ? null : (
                      <Pressable
                        accessibilityRole="button"
                        onPress={() => {
                          setDefaultPrinter(printer.id);
                          refreshList();
                        }}
                        style={$actionButton}
                      >
                        <Text style={$actionText}>★ Défaut</Text>
                      </Pressable>
                    )}
                    <Pressable
                      accessibilityRole="button"
                      onPress={() => confirmRemove(printer)}
                      style={[$actionButton, $removeButton]}
                    >
                      <Text style={$dangerText}>Supprimer</Text>
                    </Pressable>
                  </View>
                </View>
              );
            })
          )}
        </View>
      </ScrollView>
    </View>
  );
}

interface HeaderAction {
  text: string;
  onPress: () => void;
  disabled?: boolean;
  red?: boolean;
  bold?: boolean;
}

function Header({ left, title, right }: { left?: HeaderAction; title: string; right?: HeaderAction }) {
  const side = (action: HeaderAction | undefined, align: "flex-start" | "flex-end") => (
    <View style={[$side, { alignItems: align }]}>
      {action ? (
        <Pressable accessibilityRole="button" disabled={action.disabled} onPress={action.onPress} hitSlop={8}>
          <Text
            style={[
              $sideText,
              action.red && { color: RED },
              action.bold && { fontWeight: "700" },
              action.disabled && $disabled,
            ]}
          >
            {action.text}
          </Text>
        </Pressable>
      ) : null}
    </View>
  );
  return (
    <View style={$header}>
      {side(left, "flex-start")}
      <Text accessibilityRole="header" style={$headerTitle}>
        {title}
      </Text>
      {side(right, "flex-end")}
    </View>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <View style={$field}>
      <Text style={$label}>{label}</Text>
      {children}
    </View>
  );
}

function SwitchRow({
  label,
  hint,
  value,
  onChange,
}: {
  label: string;
  hint?: string;
  value: boolean;
  onChange: (value: boolean) => void;
}) {
  return (
    <View style={$switchRow}>
      <View style={$grow}>
        <Text style={$switchLabel}>{label}</Text>
        {hint ? <Text style={$detail}>{hint}</Text> : null}
      </View>
      <Switch
        accessibilityLabel={label}
        value={value}
        onValueChange={onChange}
        trackColor={{ false: colors.palette.gray300, true: RED }}
        thumbColor={colors.palette.white}
        {...({ activeThumbColor: colors.palette.white } as object)}
      />
    </View>
  );
}

const $page: ViewStyle = { flex: 1, backgroundColor: colors.palette.gray100 };
const $header: ViewStyle = {
  flexDirection: "row",
  alignItems: "center",
  backgroundColor: colors.card,
  borderBottomWidth: 1,
  borderBottomColor: colors.line,
  paddingHorizontal: 16,
  paddingVertical: 14,
};
const $side: ViewStyle = { width: 110 };
const $sideText: TextStyle = { fontSize: 14, color: colors.muted };
const $headerTitle: TextStyle = {
  flex: 1,
  textAlign: "center",
  fontSize: 16,
  fontWeight: "700",
  color: colors.heading,
};
const $content: ViewStyle = {
  padding: 16,
  gap: 12,
  paddingBottom: 40,
  width: "100%",
  maxWidth: 760,
  alignSelf: "center",
};
const $wideContent: ViewStyle = { flexDirection: "row", alignItems: "flex-start", maxWidth: 1200, gap: 20 };
const $column: ViewStyle = { flex: 1, gap: 12 };
const $stack: ViewStyle = { gap: 12 };
const $section: TextStyle = {
  fontSize: 13,
  fontWeight: "700",
  color: colors.muted,
  textTransform: "uppercase",
  marginTop: 8,
};
const $card: ViewStyle = {
  backgroundColor: colors.card,
  borderWidth: 1,
  borderColor: colors.line,
  borderRadius: 14,
  padding: 16,
  gap: 6,
};
const $defaultCard: ViewStyle = { borderColor: RED };
const $typeCard: ViewStyle = { flexDirection: "row", alignItems: "center", gap: 14 };
const $typeIcon: TextStyle = { fontSize: 26 };
const $grow: ViewStyle = { flex: 1 };
const $chevron: TextStyle = { fontSize: 22, color: colors.faint };
const $cardName: TextStyle = { fontSize: 15, fontWeight: "700", color: colors.heading };
const $detail: TextStyle = { fontSize: 13, color: colors.muted };
const $field: ViewStyle = { gap: 6, marginBottom: 8 };
const $label: TextStyle = {
  fontSize: 12,
  fontWeight: "600",
  color: colors.muted,
  textTransform: "uppercase",
};
const $input: TextStyle = {
  backgroundColor: colors.card,
  borderWidth: 1,
  borderColor: colors.line,
  borderRadius: 10,
  paddingHorizontal: 12,
  paddingVertical: 10,
  fontSize: 14,
  color: colors.heading,
};
const $switchRow: ViewStyle = { minHeight: 44, flexDirection: "row", alignItems: "center", gap: 12 };
const $switchLabel: TextStyle = { fontSize: 14, fontWeight: "600", color: colors.heading };
const $logoRow: ViewStyle = { flexDirection: "row", alignItems: "center", gap: 16 };
const $logo = { width: 160, height: 100 };
const $logoButtons: ViewStyle = { gap: 8 };
const $smallButton: ViewStyle = {
  borderWidth: 1,
  borderColor: colors.line,
  borderRadius: 10,
  paddingHorizontal: 14,
  paddingVertical: 8,
  alignItems: "center",
  justifyContent: "center",
};
const $smallText: TextStyle = { fontSize: 14, color: colors.heading, fontWeight: "600" };
const $logoRemove: ViewStyle = { borderColor: colors.palette.red500 };
const $dangerText: TextStyle = { fontSize: 14, color: colors.palette.red500, fontWeight: "600" };
const $importButton: ViewStyle = {
  borderWidth: 1,
  borderStyle: "dashed",
  borderColor: colors.palette.gray300,
  borderRadius: 10,
  paddingVertical: 18,
  alignItems: "center",
};
const $importText: TextStyle = { fontSize: 14, color: colors.muted, fontWeight: "600" };
const $empty: ViewStyle = { alignItems: "center", paddingVertical: 28, gap: 8 };
const $emptyIcon: TextStyle = { fontSize: 36 };
const $emptyText: TextStyle = { fontSize: 13, color: colors.muted, textAlign: "center" };
const $primaryButton: ViewStyle = {
  marginTop: 8,
  backgroundColor: RED,
  borderRadius: 10,
  paddingHorizontal: 18,
  paddingVertical: 12,
};
const $primaryText: TextStyle = { color: colors.onTint, fontWeight: "700", fontSize: 14 };
const $badges: ViewStyle = { flexDirection: "row", gap: 8 };
const $badge: TextStyle = {
  fontSize: 12,
  color: colors.body,
  backgroundColor: colors.palette.gray100,
  borderRadius: 8,
  paddingHorizontal: 8,
  paddingVertical: 3,
  overflow: "hidden",
};
const $defaultBadge: TextStyle = { color: RED, backgroundColor: colors.palette.rose50, fontWeight: "700" };
const $actions: ViewStyle = { flexDirection: "row", gap: 8, marginTop: 8, flexWrap: "wrap" };
const $actionButton: ViewStyle = {
  borderWidth: 1,
  borderColor: colors.line,
  borderRadius: 10,
  paddingHorizontal: 14,
  paddingVertical: 8,
  minWidth: 96,
  alignItems: "center",
  // A label with an emoji makes its button taller in some engines; the others of the row stretch
  // to it and keep their label in the middle.
  justifyContent: "center",
};
const $removeButton: ViewStyle = { borderColor: colors.palette.red200 };
const $actionText: TextStyle = { fontSize: 14, color: colors.heading, fontWeight: "600" };
const $disabled = { opacity: 0.5 };
const $spinner: ViewStyle = { marginTop: 32 };
const $widths: ViewStyle = { flexDirection: "row", gap: 10 };
const $widthButton: ViewStyle = {
  borderWidth: 1,
  borderColor: colors.line,
  borderRadius: 10,
  paddingHorizontal: 18,
  paddingVertical: 10,
};
const $widthChosen: ViewStyle = { borderColor: RED, backgroundColor: colors.palette.rose50 };
const $widthText: TextStyle = { fontSize: 14, color: colors.body };
const $widthTextChosen: TextStyle = { color: RED, fontWeight: "700" };
