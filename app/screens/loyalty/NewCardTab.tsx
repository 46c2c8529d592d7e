import { useRef, useState } from "react";
import { Text, View } from "react-native";
import { PhoneField } from "@/components/PhoneField";
import { TextField } from "@/components/TextField";
import { useAction } from "@/hooks/useAction";
import { useBinding } from "@/hooks/useBinding";
import { newIntentKey } from "@/models/intentKey";
import type { LoyaltyCard } from "@/models/loyalty";
import { errorText } from "@/services/api/apiErrors";
import { addPurchase, createAndSendCard } from "@/services/api/loyaltyService";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";
import { ActionButton, LOYALTY_COLORS, loyaltyStyles, PointsStepper } from "./loyaltyParts";
import { EMPTY_FORM, type FallbackChannel, type NewCardForm, runCreateFlow, TEXTS } from "./loyaltyRules";
import { sendWelcome } from "./welcome";

/** "Nouvelle carte": a customer's card made from a phone number, with an optional first purchase. */
export function NewCardTab(props: {
  k: number;
  /** Renews the shared data and the card list. */
  refresh: () => Promise<void>;
  /** Shows the new card in the purchase tab. */
  onCreated: (card: LoyaltyCard) => void;
}) {
  const [form, setForm] = useState<NewCardForm>(EMPTY_FORM);
  const [phoneError, setPhoneError] = useState<string | null>(null);
  const [amountError, setAmountError] = useState<string | null>(null);
  const set = (patch: Partial<NewCardForm>) => setForm((f) => ({ ...f, ...patch }));

  const typed = useRef(form);
  typed.current = form;
  const desk = useBinding("new-card", `Création de la carte de ${form.phone.trim()} refusée`);
  const create = useAction(
    async (channel: FallbackChannel) => {
      setPhoneError(null);
      setAmountError(null);
      const sent = form;
      const result = await runCreateFlow(sent, channel, {
        createAndSendCard: (body) => createAndSendCard(body, newIntentKey("card-create")),
        // The first purchase of the card just made: one key, for that card's one purchase.
        addPurchase: (id, body) => addPurchase(id, body, newIntentKey("purchase")),
        refresh: async () => {
          await props.refresh();
          // What was typed since the press stays.
          if (typed.current === sent) setForm(EMPTY_FORM);
        },
        sendWelcome: (ch, card, name, phone) => sendWelcome(ch, card, name, phone, props.k),
      });
      if (result.kind === "refused") {
        setPhoneError(result.phoneError ?? null);
        setAmountError(result.amountError ?? null);
        return null;
      }
      if (result.kind === "failed") throw new Error(result.alert);
      if (result.alert) Alert.alert(brandName(), result.alert);
      return result.card;
    },
    desk,
    {
      done: (card) => {
        if (card) props.onCreated(card);
      },
      failed: (error) => Alert.alert(brandName(), errorText(error, TEXTS.createFailed)),
    },
  );
  const creating = create.busy;

  return (
    <View style={loyaltyStyles.section}>
      <Text style={loyaltyStyles.sectionTitle}>Créer une carte</Text>
      <Text style={loyaltyStyles.sectionLead}>
        La carte est créée et le message WhatsApp est envoyé automatiquement.
      </Text>
      <TextField
        label="Nom du client (optionnel)"
        placeholder="Ex : Rakoto Jean"
        value={form.name}
        onChangeText={(name) => set({ name })}
        testID="new-card-name"
      />
      <PhoneField
        label="Téléphone / WhatsApp *"
        value={form.phone}
        onChangePhone={(phone) => set({ phone })}
        status={phoneError ? "error" : undefined}
        helper={phoneError ?? undefined}
        testID="new-card-phone"
      />
      <TextField
        label="Montant 1er achat (optionnel)"
        placeholder="Ex : 15000"
        keyboardType="decimal-pad"
        inputMode="decimal"
        value={form.amount}
        onChangeText={(amount) => {
          setAmountError(null);
          set({ amount });
        }}
        status={amountError ? "error" : undefined}
        helper={amountError ?? undefined}
        testID="new-card-amount"
      />
      {form.amount !== "" ? (
        <View style={loyaltyStyles.field}>
          <Text style={loyaltyStyles.label}>Points à ajouter</Text>
          <PointsStepper value={form.points} max={10} onChange={(points) => set({ points })} />
        </View>
      ) : null}
      <TextField
        label="Note 1er achat (optionnel)"
        placeholder="Ex : Menu crêpe complète"
        value={form.note}
        onChangeText={(note) => set({ note })}
        testID="new-card-note"
      />
      <ActionButton
        label="Créer et envoyer par WhatsApp"
        busyLabel="Création…"
        busy={creating}
        colour={LOYALTY_COLORS.green}
        onPress={() => void create.run(null)}
        testID="new-card-create"
      />
      <View style={loyaltyStyles.row}>
        <ActionButton
          label="Fallback SMS"
          busyLabel="…"
          busy={creating}
          outline
          colour={LOYALTY_COLORS.blue}
          flex
          onPress={() => void create.run("sms")}
          testID="new-card-sms"
        />
        <ActionButton
          label="Fallback Partage"
          busyLabel="…"
          busy={creating}
          outline
          colour={LOYALTY_COLORS.grey}
          flex
          onPress={() => void create.run("share")}
          testID="new-card-share"
        />
      </View>
      <Text style={loyaltyStyles.hint}>Les boutons fallback servent si WhatsApp n'est pas connecté.</Text>
    </View>
  );
}
