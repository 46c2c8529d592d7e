import { memo, useMemo, useRef, useState } from "react";
import { Text, View } from "react-native";
import { PhoneField } from "@/components/PhoneField";
import { TextField } from "@/components/TextField";
import { useBinding } from "@/hooks/useBinding";
import { formatMoney } from "@/models/cart";
import type { CreateAndSendResult, LoyaltyCard, PurchaseBody } from "@/models/loyalty";
import { errorText, useAction, useIntent, useIntentSender } from "@/queries/core";
import { addPurchase, createAndSendCard, loyaltyWrites, useSentWords } from "@/queries/loyalty";
import { recordedBody, useWordsKeeper } from "@/queries/sentWords";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";
import { useDraft, useDraftValue } from "@/utils/formDraft";
import {
  LOYALTY_COLORS,
  loyaltyStyles,
  ActionButton as PlainActionButton,
  PointsStepper as PlainStepper,
} from "./loyaltyParts";
import {
  EMPTY_FORM,
  type FallbackChannel,
  firstPurchaseNotSentText,
  type NewCardForm,
  runCreateFlow,
  TEXTS,
} from "./loyaltyRules";
import { sendWelcome } from "./welcome";

// A key typed in one of the form's texts, the phone's among them, draws nothing: the text is the
// form's draft's. The stepper, buttons and texts keep their props (their
// handlers are made once), so they are not drawn again when the tab is.
const ActionButton = memo(PlainActionButton);
const PointsStepper = memo(PlainStepper);

const HEADING = (
  <>
    <Text style={loyaltyStyles.sectionTitle}>Créer une carte</Text>
    <Text style={loyaltyStyles.sectionLead}>
      La carte est créée et le message WhatsApp est envoyé automatiquement.
    </Text>
  </>
);
const HINT = (
  <Text style={loyaltyStyles.hint}>Les boutons fallback servent si WhatsApp n'est pas connecté.</Text>
);

/** A card read back as made by an earlier press: its first answer, and the first purchase typed then. */
interface ReadBack {
  answer: unknown;
  firstPurchase: PurchaseBody | null;
}

/** "Nouvelle carte": a customer's card made from a phone number, with an optional first purchase. */
export function NewCardTab(props: {
  k: number;
  /** Renews the shared data and the card list. */
  refresh: () => Promise<void>;
  /** Shows the new card in the purchase tab. */
  onCreated: (card: LoyaltyCard) => void;
}) {
  // The form as typed, kept in the session's store: a key in one of its texts draws nothing here; a
  // press reads it; the screen left and come back to shows it until its card is made.
  const draft = useDraft<NewCardForm>(["card", "new"], EMPTY_FORM);
  const [phoneError, setPhoneError] = useState<string | null>(null);
  const [amountError, setAmountError] = useState<string | null>(null);
  const edits = useMemo(
    () => ({
      amount: () => setAmountError(null),
      points: (points: number) => draft.set({ points }),
    }),
    [draft],
  );
  const hasAmount = useDraftValue(draft, (form) => form.amount !== "");
  const points = useDraftValue(draft, (form) => form.points);

  // Named when the refusal lands: the phone as typed then (a key in it draws nothing here).
  const desk = useBinding("new-card", () => `Création de la carte de ${draft.get().phone.trim()} refusée`);
  // The card of the form and its first purchase, each once for its key across the presses and the
  // screen left and come back to; a card whose answer was lost is read back before anything is sent
  // again, shown, and its first purchase, kept with its intent, sent then.
  const cardKey = loyaltyWrites.newCard();
  const cardWords = useSentWords(cardKey);
  const lostForm = useRef<NewCardForm | null>(null);
  const readBack = useRef<ReadBack | null>(null);
  const cardIntent = useIntent(cardKey, {
    recorded: (answer, kept) => {
      readBack.current = { answer, firstPurchase: (kept as PurchaseBody | null | undefined) ?? null };
    },
  });
  const sendKept = useIntentSender();
  const keepWords = useWordsKeeper();
  const create = useAction(
    async (channel: FallbackChannel) => {
      setPhoneError(null);
      setAmountError(null);
      const sent = draft.get();
      // The form the card was made from: this press's, or the one of a press read back.
      let formOfCard: NewCardForm | null = sent;
      let madeCode = "";
      const result = await runCreateFlow(sent, channel, {
        createAndSendCard: async (body, firstPurchase) => {
          readBack.current = null;
          const made = await cardIntent.send(
            body,
            (key) => {
              lostForm.current = sent;
              cardWords.keep(`La carte de ${body.phoneNumber} est créée`);
              return createAndSendCard(body, key);
            },
            firstPurchase,
          );
          if (made) {
            madeCode = made.card.cardCode;
            return made;
          }
          // Set by `recorded` while the press read the card back.
          const earlier = readBack.current as ReadBack | null;
          if (!earlier) return undefined;
          formOfCard = lostForm.current;
          const recorded = recordedBody<CreateAndSendResult>(earlier.answer);
          const told = `${cardWords.read() ?? "La carte est créée"}${recorded ? ` : ${recorded.card.cardCode}` : ""}.`;
          if (!recorded?.card) {
            // Without the card, its first purchase cannot be sent from here.
            const lost = earlier.firstPurchase;
            Alert.alert(brandName(), lost ? `${told}\n\n${firstPurchaseNotSentText(lost.amount)}` : told);
            if (draft.get() === formOfCard) draft.set(EMPTY_FORM);
            void props.refresh();
            return undefined;
          }
          madeCode = recorded.card.cardCode;
          return { ...recorded, readBack: { told, firstPurchase: earlier.firstPurchase } };
        },
        // The first purchase of the card just made is the card's purchase: its intent is kept under
        // the card's purchase key, so that after a lost answer the purchase tab (where the card is
        // shown next, or found again) reads it back before sending another.
        addPurchase: (id, body) => {
          const key = loyaltyWrites.purchase(id);
          return sendKept(key, [id, body], (intentKey) => {
            keepWords(key, `Le premier achat de ${formatMoney(body.amount)} est enregistré sur ${madeCode}.`);
            return addPurchase(id, body, intentKey);
          });
        },
        refresh: async () => {
          await props.refresh();
          // What was typed since the press stays.
          if (draft.get() === formOfCard) draft.set(EMPTY_FORM);
        },
        sendWelcome: (ch, card, name, phone) => sendWelcome(ch, card, name, phone, props.k),
      });
      if (result.kind === "refused") {
        setPhoneError(result.phoneError ?? null);
        setAmountError(result.amountError ?? null);
        return null;
      }
      if (result.kind === "told") return null;
      if (result.kind === "failed") throw new Error(result.alert);
      if (result.alert) Alert.alert(brandName(), result.alert);
      return result.card;
    },
    desk,
    {
      key: cardKey,
      done: (card) => {
        if (card) props.onCreated(card);
      },
      failed: (error) => Alert.alert(brandName(), errorText(error, TEXTS.createFailed)),
    },
  );
  const creating = create.busy;
  // A press runs the action of the latest drawing; it reads the form as typed then.
  const latestCreate = useRef(create);
  latestCreate.current = create;
  const presses = useMemo(
    () => ({
      whatsapp: () => void latestCreate.current.run(null),
      sms: () => void latestCreate.current.run("sms"),
      share: () => void latestCreate.current.run("share"),
    }),
    [],
  );

  return (
    <View style={loyaltyStyles.section}>
      {HEADING}
      <TextField
        label="Nom du client (optionnel)"
        placeholder="Ex : Rakoto Jean"
        text={draft.text("name")}
        testID="new-card-name"
      />
      <PhoneField
        text={draft.text("phone")}
        label="Téléphone / WhatsApp *"
        status={phoneError ? "error" : undefined}
        helper={phoneError ?? undefined}
        testID="new-card-phone"
      />
      <TextField
        label="Montant 1er achat (optionnel)"
        placeholder="Ex : 15000"
        keyboardType="decimal-pad"
        inputMode="decimal"
        text={draft.text("amount")}
        onChangeText={edits.amount}
        status={amountError ? "error" : undefined}
        helper={amountError ?? undefined}
        testID="new-card-amount"
      />
      {hasAmount ? (
        <View style={loyaltyStyles.field}>
          <Text style={loyaltyStyles.label}>Points à ajouter</Text>
          <PointsStepper value={points} max={10} onChange={edits.points} />
        </View>
      ) : null}
      <TextField
        label="Note 1er achat (optionnel)"
        placeholder="Ex : Menu crêpe complète"
        text={draft.text("note")}
        testID="new-card-note"
      />
      <ActionButton
        label="Créer et envoyer par WhatsApp"
        busyLabel="Création…"
        busy={creating}
        colour={LOYALTY_COLORS.green}
        onPress={presses.whatsapp}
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
          onPress={presses.sms}
          testID="new-card-sms"
        />
        <ActionButton
          label="Fallback Partage"
          busyLabel="…"
          busy={creating}
          outline
          colour={LOYALTY_COLORS.grey}
          flex
          onPress={presses.share}
          testID="new-card-share"
        />
      </View>
      {HINT}
    </View>
  );
}
