import { useState } from "react";
import { Pressable, ScrollView, StyleSheet, Text, useWindowDimensions, View } from "react-native";
import { Dialog } from "@/components/Dialog";
import { ListState } from "@/components/ListState";
import { TextField } from "@/components/TextField";
import { useBinding } from "@/hooks/useBinding";
import type { LoyaltyCard } from "@/models/loyalty";
import { isAcceptablePhone } from "@/models/phone";
import { errorText, useAction, useServerLoad } from "@/queries/core";
import { cardDetailQuery, loyaltyWrites, updateCustomer } from "@/queries/loyalty";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";
import { useDraft, useDraftValue } from "@/utils/formDraft";
import { ActionButton, loyaltyStyles } from "./loyaltyParts";
import { TEXTS } from "./loyaltyRules";

const when = (iso: string) =>
  new Date(iso).toLocaleString("fr-FR", {
    day: "2-digit",
    month: "short",
    year: "numeric",
    hour: "2-digit",
    minute: "2-digit",
  });

/** The contact as typed; null: the customer's own. */
interface ContactForm {
  name: string | null;
  phone: string | null;
}

const UNTYPED: ContactForm = { name: null, phone: null };

const amountText = (amount: number) => `${amount.toLocaleString("fr-FR")} Ar`;

/** A card's purchases and gifts, and its customer's contact. */
export function CardHistorySheet(props: {
  card: LoyaltyCard;
  onClose: () => void;
  onContactSaved: () => Promise<void>;
}) {
  const { card, onClose } = props;
  const { height } = useWindowDimensions();
  // The contact as typed is kept in the session's store under its customer: the sheet closed and
  // opened again shows it, while its save runs and since; untouched, it is the customer's own.
  const contactKey = loyaltyWrites.contact(card.customer?.id ?? card.id);
  const contactDraft = useDraft<ContactForm>(["customer", card.customer?.id ?? card.id, "contact"], UNTYPED);
  const typed = useDraftValue(contactDraft, (form) => form);
  const [phoneError, setPhoneError] = useState<string | null>(null);
  // A failed history says so in the sheet, with "Réessayer": the contact typed stays.
  const detail = useServerLoad(cardDetailQuery(card.id), {
    initial: null as LoyaltyCard | null,
    fallbackError: TEXTS.historyFailed,
  });
  const sheet = useBinding(card.id, `Mise à jour du contact de la carte ${card.cardCode} refusée`);
  const shown = detail.data;
  const customer = shown?.customer ?? card.customer;
  const name = typed.name ?? customer?.fullName ?? "";
  const phone = typed.phone ?? customer?.phoneNumber ?? "";

  const save = useAction(
    async (fullName: string, typedPhone: string) => {
      if (!customer) return null;
      setPhoneError(null);
      const phoneNumber = typedPhone.trim();
      if (!isAcceptablePhone(phoneNumber)) {
        setPhoneError(TEXTS.phoneInvalid);
        return null;
      }
      const saved = await updateCustomer(customer.id, { fullName, phoneNumber });
      // Saved: the customer's contact is what was sent; what was typed since stays.
      contactDraft.clearSent({ name: fullName, phone: typedPhone });
      await props.onContactSaved();
      return {
        id: customer.id,
        fullName: saved?.fullName ?? fullName.trim(),
        phoneNumber: saved?.phoneNumber ?? phoneNumber,
      };
    },
    sheet,
    {
      key: contactKey,
      done: (copy) => {
        if (!copy) return;
        detail.setData((previous) => (previous ? { ...previous, customer: copy } : previous));
        Alert.alert(brandName(), TEXTS.contactSaved);
      },
      failed: (error) => Alert.alert(brandName(), errorText(error, TEXTS.contactFailed)),
    },
  );

  return (
    <Dialog visible transparent animationType="none" onRequestClose={onClose}>
      <View style={styles.backdrop}>
        <Pressable
          style={StyleSheet.absoluteFill}
          accessibilityRole="button"
          accessibilityLabel="Fermer l'historique"
          tabIndex={-1}
          onPress={onClose}
        />
        <View style={[styles.sheet, { maxHeight: Math.max(320, height * 0.75) }]} testID="card-history">
          <View style={styles.head}>
            <Text accessibilityRole="header" style={styles.title}>
              {shown ? `Historique — ${shown.cardCode}` : "Chargement…"}
            </Text>
            <Pressable accessibilityRole="button" onPress={onClose} hitSlop={8}>
              <Text style={styles.close}>Fermer</Text>
            </Pressable>
          </View>
          <ScrollView contentContainerStyle={styles.body}>
            <ListState load={detail} empty={shown === null} testID="card-history-load" />
            {!shown ? null : (
              <>
                <Text style={styles.section}>Achats</Text>
                {(shown.purchases ?? []).length === 0 ? (
                  <Text style={loyaltyStyles.hint}>Aucun achat enregistré.</Text>
                ) : (
                  (shown.purchases ?? []).map((p) => (
                    <View key={p.id} style={styles.line}>
                      <View style={styles.flex}>
                        <Text style={styles.amount}>{amountText(p.amount)}</Text>
                        {p.note ? <Text style={styles.note}>{p.note}</Text> : null}
                        <Text style={styles.date}>{when(p.createdAt)}</Text>
                      </View>
                      {p.createdBy?.fullName ? <Text style={styles.who}>{p.createdBy.fullName}</Text> : null}
                    </View>
                  ))
                )}
                <Text style={styles.section}>Cadeaux validés</Text>
                {(shown.rewards ?? []).length === 0 ? (
                  <Text style={loyaltyStyles.hint}>Aucun cadeau validé.</Text>
                ) : (
                  (shown.rewards ?? []).map((r) => (
                    <View key={r.id} style={styles.line}>
                      <View style={styles.flex}>
                        <Text style={styles.amount}>🎁 Cadeau offert</Text>
                        <Text style={styles.date}>{when(r.createdAt)}</Text>
                      </View>
                      {r.validatedBy?.fullName ? (
                        <Text style={styles.who}>{r.validatedBy.fullName}</Text>
                      ) : null}
                    </View>
                  ))
                )}
              </>
            )}
            {customer ? (
              <View style={styles.contact}>
                <Text style={styles.section}>Modifier le contact</Text>
                <TextField
                  label="Nom"
                  value={name}
                  onChangeText={(text) => contactDraft.set({ name: text })}
                  testID="contact-name"
                />
                <TextField
                  label="Téléphone"
                  value={phone}
                  onChangeText={(text) => {
                    setPhoneError(null);
                    contactDraft.set({ phone: text });
                  }}
                  keyboardType="phone-pad"
                  inputMode="tel"
                  status={phoneError ? "error" : undefined}
                  helper={phoneError ?? undefined}
                  testID="contact-phone"
                />
                <ActionButton
                  label="Enregistrer"
                  busy={save.busy}
                  onPress={() => void save.run(name, phone)}
                  testID="contact-save"
                />
              </View>
            ) : null}
          </ScrollView>
        </View>
      </View>
    </Dialog>
  );
}

const styles = StyleSheet.create({
  backdrop: {
    flex: 1,
    backgroundColor: colors.palette.ink45,
    justifyContent: "flex-end",
    alignItems: "center",
  },
  sheet: {
    width: "100%",
    maxWidth: 720,
    backgroundColor: colors.card,
    borderTopLeftRadius: 18,
    borderTopRightRadius: 18,
    overflow: "hidden",
  },
  head: {
    flexDirection: "row",
    justifyContent: "space-between",
    alignItems: "center",
    paddingHorizontal: 20,
    paddingVertical: 14,
    borderBottomWidth: 1,
    borderBottomColor: colors.line,
  },
  title: { fontSize: 18, fontWeight: "700", color: colors.heading },
  close: { fontSize: 15, fontWeight: "600", color: colors.tint },
  body: { padding: 20, gap: 8 },
  section: { fontSize: 15, fontWeight: "700", color: colors.heading, marginTop: 8 },
  line: {
    flexDirection: "row",
    alignItems: "center",
    paddingVertical: 8,
    borderBottomWidth: 1,
    borderBottomColor: colors.line,
  },
  flex: { flex: 1, gap: 2 },
  amount: { fontSize: 15, fontWeight: "700", color: colors.heading },
  note: { fontSize: 13, color: colors.body },
  date: { fontSize: 12, color: colors.muted },
  who: { fontSize: 13, color: colors.muted },
  contact: { gap: 10, marginTop: 8 },
});
