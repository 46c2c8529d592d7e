import { type Dispatch, lazy, type SetStateAction, Suspense, useState } from "react";
import { StyleSheet, Text, View } from "react-native";
import { TextField } from "@/components/TextField";
import { useBinding } from "@/hooks/useBinding";
import { formatMoney } from "@/models/cart";
import type { LoyaltyCard } from "@/models/loyalty";
import { errorText, useAction, useIntent, useLiveAction, useSessionClient } from "@/queries/core";
import { addPurchase, loyaltyWrites, searchCard, useSentWords, validateReward } from "@/queries/loyalty";
import { recordedBody } from "@/queries/sentWords";
import { Alert } from "@/utils/Alert";
import { brandName } from "@/utils/brand";
import { keptDraftOf, useDraft, useDraftValue } from "@/utils/formDraft";
import { readTypedNumber } from "@/utils/typedNumber";
import { openCamera, stopCamera } from "./camera";
import { ActionButton, CardSummary, LOYALTY_COLORS, loyaltyStyles, PointsStepper } from "./loyaltyParts";
import { cardThreshold, isGiftDue, maxPurchasePoints, normaliseScan, TEXTS } from "./loyaltyRules";

// The decoder comes with the scanner, fetched the first time the camera opens.
const QrScannerSheet = lazy(() => import("./QrScannerSheet").then((m) => ({ default: m.QrScannerSheet })));

/** A purchase as typed for one card. */
interface PurchaseForm {
  amount: string;
  note: string;
  points: number;
}

const NO_PURCHASE: PurchaseForm = { amount: "", note: "", points: 1 };
const purchaseDraftKey = (cardId: string) => ["card", cardId, "purchase", "form"] as const;

export interface PurchaseSelection {
  search: string;
  card: LoyaltyCard | null;
}

/** "Achat": finds a card by code, phone or QR code, records purchases and validates gifts. */
export function PurchaseTab(props: {
  k: number;
  selection: PurchaseSelection;
  onSelection: Dispatch<SetStateAction<PurchaseSelection>>;
  /** Renews the shared data and the card list. */
  refresh: () => Promise<void>;
}) {
  const { k, selection, onSelection } = props;
  const { card } = selection;
  const [searchError, setSearchError] = useState<string | null>(null);
  // The purchase as typed is kept in the session's store under its card: the desk left and come
  // back to, its card found again, shows it while its write runs and since.
  const { queryClient } = useSessionClient();
  const draft = useDraft<PurchaseForm>(purchaseDraftKey(card?.id ?? "none"), NO_PURCHASE);
  const points = useDraftValue(draft, (form) => form.points);
  const [purchaseError, setPurchaseError] = useState<string | null>(null);
  const [camera, setCamera] = useState<MediaStream | null>(null);
  /** The purchase `sent` for `cardId` is recorded: what was typed since stays. */
  const purchaseRecorded = (cardId: string, sent: PurchaseForm) =>
    keptDraftOf(queryClient, purchaseDraftKey(cardId), NO_PURCHASE).clearSent(sent);

  // What is on screen is the card shown: an answer for another card (or for a tab drawn afresh since,
  // with a card just created) renews the data but never puts its card back, nor empties what was
  // typed for the card shown.
  const shown = useBinding(card?.id ?? null, null);
  const onCard = useBinding(card?.id ?? null, card ? `Achat sur la carte ${card.cardCode} refusé` : null);
  const giftOnCard = onCard.refusing(card ? `Cadeau de la carte ${card.cardCode} refusé` : null);

  const search = useAction(
    async (typed: string) => {
      const text = typed.trim();
      setSearchError(null);
      if (text === "") {
        setSearchError(TEXTS.searchEmpty);
        return null;
      }
      return searchCard(text);
    },
    shown,
    {
      key: loyaltyWrites.search(),
      done: (found) => {
        if (!found) return;
        onSelection({ search: found.cardCode, card: found });
      },
      failed: (error, typed) => {
        onSelection({ search: typed, card: null });
        setSearchError(errorText(error, TEXTS.notFound));
      },
    },
  );

  const scanner = useBinding("scanner", null);
  // A camera opened once the scanner has gone is closed at once.
  const scan = useLiveAction(
    async (live) => {
      const stream = await openCamera();
      if (!live()) {
        stopCamera(stream);
        return;
      }
      if (!stream) {
        Alert.alert(brandName(), TEXTS.cameraRefused);
        return;
      }
      setCamera(stream);
    },
    scanner,
    { key: ["loyalty", "camera"] },
  );

  const closeCamera = () => {
    stopCamera(camera);
    setCamera(null);
  };

  /** The answer of a write: the card's new state, shown only while that card is; the late text names it. */
  const recorded = async (live: () => boolean, next: LoyaltyCard, done: string, late: string) => {
    if (live())
      onSelection((current) => (current.card?.id === next.id ? { ...current, card: next } : current));
    await props.refresh();
    Alert.alert(brandName(), live() ? done : late);
  };

  /** A lost attempt read back as recorded: the card's state shown, and what it recorded told. */
  const readBack = (words: string | null, fallback: string) => (answer: unknown) => {
    const next = recordedBody<LoyaltyCard>(answer);
    if (next?.id)
      onSelection((current) => (current.card?.id === next.id ? { ...current, card: next } : current));
    void props.refresh();
    Alert.alert(brandName(), words ?? fallback);
  };

  // Each purchase and each gift of a card keeps its key, in the session's store, until its outcome
  // is known: after a lost answer the next press reads back what was recorded before sending.
  const purchaseKey = loyaltyWrites.purchase(card?.id ?? "");
  const giftKey = loyaltyWrites.gift(card?.id ?? "");
  const purchaseWords = useSentWords(purchaseKey);
  const giftWords = useSentWords(giftKey);
  const purchaseIntent = useIntent(purchaseKey, {
    recorded: (answer, kept) => {
      readBack(purchaseWords.read(), `Un achat est enregistré sur ${card?.cardCode ?? "la carte"}.`)(answer);
      const sent = kept as { cardId: string; form: PurchaseForm } | undefined;
      if (sent) purchaseRecorded(sent.cardId, sent.form);
    },
  });
  const giftIntent = useIntent(giftKey, {
    recorded: readBack(giftWords.read(), `Le cadeau est validé sur ${card?.cardCode ?? "la carte"}.`),
  });
  const purchase = useLiveAction(
    async (live) => {
      if (!card) return;
      setPurchaseError(null);
      if (isGiftDue(card, k)) {
        setPurchaseError(TEXTS.giftFirst);
        return;
      }
      const sent = draft.get();
      const { amount, note, points } = sent;
      const value = amount.trim() === "" ? null : readTypedNumber(amount);
      if (value === null || value <= 0) {
        setPurchaseError(TEXTS.amountInvalid);
        return;
      }
      const trimmedNote = note.trim();
      const body = {
        amount: value,
        points: Math.min(points, maxPurchasePoints(card, k)),
        ...(trimmedNote ? { note: trimmedNote } : {}),
      };
      const words = `L'achat de ${formatMoney(value)} est enregistré sur ${card.cardCode}.`;
      const next = await purchaseIntent.send(
        [card.id, body],
        (key) => {
          purchaseWords.keep(words);
          return addPurchase(card.id, body, key);
        },
        { cardId: card.id, form: sent },
      );
      // Read back as recorded by an earlier attempt: told, and nothing sent.
      if (next === undefined) return;
      purchaseRecorded(card.id, sent);
      await recorded(live, next, TEXTS.purchaseDone, `Achat enregistré sur la carte ${card.cardCode}.`);
    },
    onCard,
    {
      key: purchaseKey,
      failed: (error) => Alert.alert(brandName(), errorText(error, TEXTS.operationFailed)),
    },
  );

  const gift = useLiveAction(
    async (live) => {
      if (!card) return;
      const next = await giftIntent.send(card.id, (key) => {
        giftWords.keep(`Le cadeau de ${card.cardCode} est validé.`);
        return validateReward(card.id, key);
      });
      if (next === undefined) return;
      await recorded(live, next, TEXTS.giftDone, `Cadeau validé sur la carte ${card.cardCode}.`);
    },
    giftOnCard,
    { key: giftKey, failed: (error) => Alert.alert(brandName(), errorText(error, TEXTS.operationFailed)) },
  );

  const due = card ? isGiftDue(card, k) : false;
  const writing = purchase.busy || gift.busy;
  return (
    <View style={styles.tab}>
      <View style={loyaltyStyles.section}>
        <Text style={loyaltyStyles.sectionTitle}>Rechercher une carte</Text>
        <TextField
          label="Code carte ou numéro de téléphone"
          placeholder="KR-XXXXXX ou +261 34…"
          value={selection.search}
          onChangeText={(text) => {
            setSearchError(null);
            onSelection((current) => ({ ...current, search: text }));
          }}
          onSubmitEditing={() => void search.run(selection.search)}
          status={searchError ? "error" : undefined}
          helper={searchError ?? undefined}
          autoCapitalize="characters"
          testID="purchase-search"
        />
        <View style={loyaltyStyles.row}>
          <ActionButton
            label="Rechercher"
            busyLabel="Recherche…"
            busy={search.busy}
            flex
            onPress={() => void search.run(selection.search)}
            testID="purchase-search-button"
          />
          <ActionButton
            label="Scanner QR"
            busy={scan.busy || camera !== null}
            outline
            flex
            onPress={() => void scan.run()}
            testID="purchase-scan"
          />
        </View>
      </View>

      {card ? (
        <View style={loyaltyStyles.section}>
          <CardSummary card={card} k={k} />
          {due ? (
            <View
              style={{
                gap: 10,
                padding: 14,
                borderRadius: 12,
                backgroundColor: LOYALTY_COLORS.amberBackground,
              }}
            >
              <Text style={{ color: LOYALTY_COLORS.amberText, fontWeight: "700", fontSize: 15 }}>
                {`🎁 ${cardThreshold(card, k)} achats atteints — cadeau disponible !`}
              </Text>
              <ActionButton
                label="Valider le cadeau"
                busy={gift.busy}
                disabled={writing}
                colour={LOYALTY_COLORS.amber}
                onPress={() => void gift.run()}
                testID="purchase-gift"
              />
            </View>
          ) : null}
          <Text style={loyaltyStyles.sectionTitle}>Enregistrer un achat</Text>
          <TextField
            label="Montant (Ar) *"
            placeholder="Ex : 15000"
            keyboardType="decimal-pad"
            inputMode="decimal"
            text={draft.text("amount")}
            onChangeText={() => setPurchaseError(null)}
            status={purchaseError ? "error" : undefined}
            helper={purchaseError ?? undefined}
            testID="purchase-amount"
          />
          <TextField
            label="Note (optionnel)"
            placeholder="Ex : Menu crêpe complète"
            text={draft.text("note")}
            testID="purchase-note"
          />
          <View style={loyaltyStyles.field}>
            <Text style={loyaltyStyles.label}>Points à ajouter</Text>
            <PointsStepper
              value={points}
              max={maxPurchasePoints(card, k)}
              onChange={(chosen) => draft.set({ points: chosen })}
            />
          </View>
          <ActionButton
            label="Ajouter l'achat"
            busy={purchase.busy}
            disabled={writing}
            onPress={() => void purchase.run()}
            testID="purchase-add"
          />
        </View>
      ) : null}

      {camera ? (
        <Suspense fallback={null}>
          <QrScannerSheet
            stream={camera}
            onClose={closeCamera}
            onRead={(text) => {
              closeCamera();
              void search.run(normaliseScan(text));
            }}
          />
        </Suspense>
      ) : null}
    </View>
  );
}

const styles = StyleSheet.create({
  tab: { gap: 16 },
  giftBox: { gap: 10, padding: 14, borderRadius: 12, backgroundColor: LOYALTY_COLORS.amberBackground },
  giftText: { color: LOYALTY_COLORS.amberText, fontWeight: "700", fontSize: 15 },
});
