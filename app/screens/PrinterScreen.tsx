/**
 * "Imprimantes": the ticket settings (logo, texts, QR code, automatic printing), the saved printers
 * with their test print, default choice and removal, and the flow that adds a printer.
 */
import { useState } from "react";
import { ActivityIndicator, Pressable, ScrollView, Text, useWindowDimensions, View } from "react-native";
import { FieldInput } from "@/components/FieldInput";
import { ListState } from "@/components/ListState";
import { useBinding } from "@/hooks/useBinding";
import {
  PRINTER_TYPE_INFO,
  PRINTER_TYPES,
  type PrinterConfig,
  type PrinterRecord,
  type PrinterType,
} from "@/models/printer";
import { useAction, useServerLoad } from "@/queries/core";
import { usbScanQuery } from "@/queries/printers";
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
import { useOpeningDraft } from "@/utils/formDraft";
import { isDesktopHost } from "@/utils/hostPrinterBridge";
import { buildReceiptBytes } from "@/utils/ticketFormatter";
import { Field, Header } from "./printer/printerParts";
import { rebuildRequired, type ScanRow } from "./printer/printerScan";
import {
  $actionButton,
  $actions,
  $actionText,
  $badge,
  $badges,
  $card,
  $cardName,
  $chevron,
  $column,
  $content,
  $dangerText,
  $defaultBadge,
  $defaultCard,
  $detail,
  $disabled,
  $empty,
  $emptyIcon,
  $emptyText,
  $grow,
  $input,
  $page,
  $primaryButton,
  $primaryText,
  $removeButton,
  $section,
  $stack,
  $typeCard,
  $typeIcon,
  $wideContent,
  $widthButton,
  $widthChosen,
  $widths,
  $widthText,
  $widthTextChosen,
  RED,
} from "./printer/printerStyles";
import { TicketSettings } from "./printer/TicketSettings";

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

const NO_PRINTER = { host: "", port: "9100", name: "" };

export function PrinterScreen({ onBack }: { onBack?: () => void }) {
  const brand = useBrandName();
  const { width: windowWidth } = useWindowDimensions();
  const [settings, setSettings] = useState<PrinterConfig>(() => loadPrinterConfig());
  // The printers are the till's own, read from its storage at once.
  const readList = () => ({ printers: listPrinters(), defaultId: getDefaultId() });
  const [list, setList] = useState(() => ({ data: readList() }));
  const refreshList = () => setList({ data: readList() });

  // Adding flow.
  const [view, setView] = useState<View_>("main");
  const [type, setType] = useState<PrinterType>("USB");
  const [scanTick, setScanTick] = useState(0);
  const [chosen, setChosen] = useState<ScanRow | null>(null);
  // The new printer as typed belongs to this opening: it is kept on the device once added.
  const typed = useOpeningDraft(NO_PRINTER);
  const [width, setWidth] = useState(80);
  const scan = useServerLoad(usbScanQuery(scanTick), { initial: [] as ScanRow[], enabled: view === "scan" });

  /** Stores only the changed keys over what is stored now, and shows the result. */
  const edit = (changes: Partial<PrinterConfig>) => setSettings(updatePrinterConfig(changes));

  // The printers, the logo and the test tickets belong to the till, whatever view is shown.
  const printerScreen = useBinding("printer", null);
  const logoImport = useAction(
    async () => {
      const file = await pickImageFile();
      if (!file) return;
      const logo = await resizeLogo(file);
      edit({ logoBase64: logo.base64, logoWidth: logo.width, logoHeight: logo.height });
    },
    printerScreen.refusing("Import du logo refusé"),
    {
      key: ["printers", "logo", "import"],
      failed: (failure) => Alert.alert("Erreur", reasonText(failure) || "Impossible d'importer l'image"),
    },
  );

  // A printer's test runs under its key: its button is busy on every opening until it ends.
  const testPrint = useAction(
    async (printer: PrinterRecord) => {
      const bytes = buildReceiptBytes(TEST_TICKET_ORDER, {
        restaurantName: settings.restaurantName || brandName(),
        headerText: settings.headerText,
        footerText: settings.footerText,
        showQRCode: settings.showQRCode,
        qrUrl: settings.qrUrl,
        hasLogo: settings.logoBase64 !== "",
      });
      await printJobToPrinter(bytes, true, printer, settings);
    },
    printerScreen,
    {
      key: (printer) => ["printer", printer.id, "test"],
      refusal: (printer) => `Ticket de test sur ${printer.name} refusé`,
      done: () => Alert.alert("Test", "Ticket de test imprimé ✓"),
      failed: (failure) => {
        const [title, body] = testFailureAlert(failure);
        Alert.alert(title, body);
      },
    },
  );

  const startAdding = () => {
    setType("USB");
    setChosen(null);
    typed.set(NO_PRINTER);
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
    typed.set({ name: row.device_name });
    setView("form");
  };

  const submit = () => {
    const { host, port, name } = typed.get();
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
          {/* A failed scan says why, with "Réessayer"; never a list of nothing. */}
          <ListState
            load={scan}
            empty={scan.data.length === 0}
            emptyText={
              <Text style={$emptyText}>
                {type === "BT"
                  ? "Aucun appareil BT couplé.\nAssociez l'imprimante dans les réglages Bluetooth Android d'abord."
                  : "Aucun périphérique USB détecté.\nVérifiez la connexion USB-OTG."}
              </Text>
            }
            failure="Recherche des périphériques impossible"
            spinnerColor={RED}
            testID="printer-scan-list"
          >
            {scan.data.map((row) => (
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
            ))}
          </ListState>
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
                  <FieldInput
                    text={typed.text("host")}
                    placeholder="192.168.1.100"
                    keyboardType="numeric"
                    autoCapitalize="none"
                    placeholderTextColor={colors.faint}
                    style={$input}
                    testID="printer-host"
                  />
                </Field>
                <Field label="Port">
                  <FieldInput
                    text={typed.text("port")}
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
              <FieldInput
                text={typed.text("name")}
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
          <TicketSettings settings={settings} edit={edit} logoImport={logoImport} brand={brand} />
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
              const testing = testPrint.pendingFor(printer);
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
                      accessibilityLabel={`Tester ${printer.name}`}
                      accessibilityState={{ busy: testing, disabled: testing }}
                      disabled={testing}
                      onPress={() => void testPrint.run(printer)}
                      style={[$actionButton, testing && $disabled]}
                      testID={`printer-test-${printer.id}`}
                    >
                      {testing ? (
                        <ActivityIndicator accessibilityLabel="En cours" color={RED} />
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
