/** The ticket settings: logo, restaurant name, texts, QR code and automatic printing. */
import { ActivityIndicator, Image, Pressable, Text, View } from "react-native";
import { FieldInput } from "@/components/FieldInput";
import type { ActionState } from "@/hooks/useAction";
import type { PrinterConfig } from "@/models/printer";
import { colors } from "@/theme/colors";
import { Field, SwitchRow } from "./printerParts";
import {
  $card,
  $dangerText,
  $importButton,
  $importText,
  $input,
  $logo,
  $logoButtons,
  $logoRemove,
  $logoRow,
  $smallButton,
  $smallText,
  RED,
} from "./printerStyles";

export function TicketSettings({
  settings,
  edit,
  logoImport,
  brand,
}: {
  settings: PrinterConfig;
  /** Stores only the changed keys over what is stored now, and shows the result. */
  edit: (changes: Partial<PrinterConfig>) => void;
  logoImport: ActionState<[], void>;
  brand: string;
}) {
  const hasLogo = settings.logoBase64 !== "";
  return (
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
                accessibilityLabel="Changer le logo"
                accessibilityState={{ disabled: logoImport.busy, busy: logoImport.busy }}
                disabled={logoImport.busy}
                onPress={() => void logoImport.run()}
                style={$smallButton}
              >
                {logoImport.busy ? (
                  <ActivityIndicator accessibilityLabel="En cours" color={RED} />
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
            accessibilityLabel="Importer un logo"
            accessibilityState={{ disabled: logoImport.busy, busy: logoImport.busy }}
            disabled={logoImport.busy}
            onPress={() => void logoImport.run()}
            style={$importButton}
            testID="logo-import"
          >
            {logoImport.busy ? (
              <ActivityIndicator accessibilityLabel="En cours" color={RED} />
            ) : (
              <Text style={$importText}>+ Importer un logo</Text>
            )}
          </Pressable>
        )}
      </Field>
      <Field label="Nom du restaurant">
        <FieldInput
          value={settings.restaurantName}
          onChangeText={(restaurantName) => edit({ restaurantName })}
          placeholder={brand}
          placeholderTextColor={colors.faint}
          style={$input}
        />
      </Field>
      <Field label="Texte en-tête (optionnel)">
        <FieldInput
          value={settings.headerText}
          onChangeText={(headerText) => edit({ headerText })}
          placeholder="Slogan, adresse, horaires…"
          placeholderTextColor={colors.faint}
          style={$input}
        />
      </Field>
      <Field label="Texte bas de page (optionnel)">
        <FieldInput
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
          <FieldInput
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
  );
}
