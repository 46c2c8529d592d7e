/** The fields of the organisation's settings sections, and the metrics and audit summary. */
import { StyleSheet, Text, View } from "react-native";
import { ListState } from "@/components/ListState";
import { useAuth } from "@/context/AuthContext";
import type { User } from "@/models/auth";
import type { LoyaltyHistory, LoyaltyStats } from "@/models/config";
import type { Customer } from "@/models/loyalty";
import { useServerLoad } from "@/queries/core";
import { customersQuery, loyaltyHistoryQuery, loyaltyStatsQuery, usersQuery } from "@/queries/settings";
import { colors } from "@/theme/colors";
import { SettingsField, SettingsToggle, settingsStyles as ss } from "./settingsParts";
import type { ConfigForm } from "./settingsRules";

/** The value and change handler of one member of the form, for its field or switch. */
export type FormField = <K extends keyof ConfigForm>(
  key: K,
) => { value: ConfigForm[K]; onChange: (value: ConfigForm[K]) => void };

export function RestaurantFields({ field }: { field: FormField }) {
  return (
    <>
      <SettingsField label="Nom du restaurant" {...field("restaurantName")} />
      <SettingsField
        label="Couleur principale"
        placeholder={colors.palette.brick500}
        {...field("brandPrimaryColor")}
      />
      <SettingsField
        label="Couleur secondaire"
        placeholder={colors.palette.wheat200}
        {...field("brandAccentColor")}
      />
      <SettingsField label="URL image carte fidélité" {...field("cardBackgroundImageUrl")} />
      <SettingsField label="URL du logo (site client)" {...field("logoUrl")} />
      <SettingsField label="URL photo de fond (site client)" {...field("siteBackgroundUrl")} />
      <SettingsField
        label="Seuil récompense"
        keyboardType="numeric"
        testID="settings-rewardThreshold"
        {...field("rewardThreshold")}
      />
      <SettingsField label="Frais de livraison (Ar)" keyboardType="numeric" {...field("deliveryFee")} />
      <SettingsField
        label="Montant minimum livraison (Ar)"
        keyboardType="numeric"
        helper="0 = pas de minimum"
        {...field("minimumDeliveryAmount")}
      />
      <SettingsField label="Label récompense" {...field("rewardLabel")} />
      <SettingsField label="Instructions QR" multiline {...field("qrInstructions")} />
      <SettingsToggle
        label="Fidélité automatique"
        sub="Liaison carte fidélité automatique à chaque commande"
        {...field("loyaltyAutoEnabled")}
      />
    </>
  );
}

export function BillardFields({ field }: { field: FormField }) {
  return (
    <>
      <SettingsField
        label="Tolérance dépassement (min)"
        keyboardType="numeric"
        helper="Un dépassement en dessous de ce seuil n'est pas facturé en plus"
        {...field("tableGraceMinutes")}
      />
      <SettingsField
        label="Durée minimum facturée (min)"
        keyboardType="numeric"
        {...field("tableMinimumMinutes")}
      />
      <SettingsField
        label="Seuil commande longue session (Ar)"
        keyboardType="numeric"
        helper="Au-delà de ce montant sur la commande liée, on suppose une session plus longue pour l'estimation « disponible dans... » (sinon 1h par défaut)"
        {...field("tableLongSessionThreshold")}
      />
      <SettingsField
        label="Durée estimée longue session (min)"
        keyboardType="numeric"
        {...field("tableLongSessionDurationMinutes")}
      />
    </>
  );
}

export function WhatsAppFields({ field, form }: { field: FormField; form: ConfigForm }) {
  return (
    <>
      <SettingsField
        label="N° WhatsApp KRV (commandes web)"
        placeholder="+261340000000"
        keyboardType="phone-pad"
        helper="Le client envoie sa commande à ce numéro."
        {...field("krvWhatsappNumber")}
      />
      <SettingsField
        label="Plafond messages/jour"
        keyboardType="numeric"
        helper="Recommandé : 20. Max : 30."
        {...field("whatsappDailyLimit")}
      />
      <SettingsField
        label="Modèle — nouvelle carte"
        multiline
        helper="Variables : {{name}} {{url}} {{code}}"
        {...field("whatsappTemplate")}
      />
      <SettingsField
        label="Modèle — après achat"
        multiline
        helper="Variables : {{name}} {{points}} {{threshold}} {{remaining}}"
        {...field("purchaseTemplate")}
      />
      <SettingsField
        label="Modèle — cadeau atteint"
        multiline
        helper="Variables : {{name}} {{threshold}} {{url}}"
        {...field("rewardTemplate")}
      />
      <SettingsToggle
        label="Rappel mensuel automatique"
        sub="Envoie un message à tous les clients le 1er du mois"
        {...field("monthlyReminderEnabled")}
      />
      {form.monthlyReminderEnabled ? (
        <SettingsField
          label="Modèle — rappel mensuel"
          multiline
          helper="Variables : {{name}} {{points}} {{threshold}} {{remaining}} {{cardUrl}}"
          {...field("monthlyReminderTemplate")}
        />
      ) : null}
    </>
  );
}

/**
 * The organisation's figures: accounts, customers, the loyalty counters and the recent audit. Each
 * is its own load: one that fails says so with "Réessayer", beside the others as they came.
 */
export function MetricsSummary() {
  const loyalty = useAuth().hasFeature("loyalty");
  const users = useServerLoad(usersQuery, { initial: [] as User[], keepData: true });
  const customers = useServerLoad(customersQuery, {
    initial: [] as Customer[],
    keepData: true,
    enabled: loyalty,
  });
  const stats = useServerLoad(loyaltyStatsQuery, { initial: null as LoyaltyStats | null, enabled: loyalty });
  const history = useServerLoad(loyaltyHistoryQuery, {
    initial: null as LoyaltyHistory | null,
    enabled: loyalty,
  });
  const figures = stats.data;
  const customerCount = customers.data.length || figures?.customers || 0;
  return (
    <>
      <ListState load={users} empty={false} failure="Comptes indisponibles" testID="metrics-users">
        <Text>{`Utilisateurs : ${users.data.length}`}</Text>
      </ListState>
      {loyalty ? (
        <>
          <ListState
            load={customers}
            empty={false}
            failure="Clients indisponibles"
            testID="metrics-customers"
          >
            <Text>{`Clients : ${customerCount}`}</Text>
          </ListState>
          <ListState load={stats} empty={false} failure="Compteurs indisponibles" testID="metrics-stats">
            <Text>{`Cartes : ${figures?.cards ?? 0}`}</Text>
            <Text>{`Achats : ${figures?.purchases ?? 0}`}</Text>
            <Text>{`Récompenses : ${figures?.rewards ?? 0}`}</Text>
            <Text>{`Événements audit : ${figures?.auditEvents ?? 0}`}</Text>
          </ListState>
          <Text style={ss.subtitle}>Audit récent</Text>
          <ListState load={history} empty={false} failure="Audit indisponible" testID="metrics-history">
            {(history.data?.logs ?? []).slice(0, 8).map((log) => (
              <View key={log.id} style={styles.logCard}>
                <Text style={styles.logAction}>{log.action}</Text>
                <Text style={ss.grey}>{`${log.resourceType} · ${log.user?.fullName ?? "System"}`}</Text>
              </View>
            ))}
          </ListState>
        </>
      ) : null}
    </>
  );
}

const styles = StyleSheet.create({
  logCard: { backgroundColor: colors.palette.gray100, borderRadius: 8, padding: 10 },
  logAction: { fontWeight: "600", color: colors.palette.gray900 },
});
