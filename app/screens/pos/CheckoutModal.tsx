import { type RefObject, useCallback, useMemo, useRef, useState } from "react";
import { ActivityIndicator, ScrollView, StyleSheet, Text, View } from "react-native";
import { useAuth } from "@/context/AuthContext";
import { usePym } from "@/context/PymContext";
import { useHandler } from "@/hooks/useHandler";
import { type CartLine, formatMoney } from "@/models/cart";
import {
  type CheckoutChoices,
  type CheckoutStep,
  type CheckoutTexts,
  initialCheckoutChoices,
  initialCheckoutTexts,
  PRINT_REQUESTS,
  packagingOf,
  SALE_UNANSWERED,
  totalToPay,
} from "@/models/checkout";
import { counterLoyaltyMode } from "@/models/checkoutLoyalty";
import type { LoyaltyCard } from "@/models/loyalty";
import type { Order } from "@/models/sale";
import { colors } from "@/theme/colors";
import { useFocusOnShow } from "@/utils/focus";
import { useOpeningDraft } from "@/utils/formDraft";
import {
  CartLines,
  type CheckoutUpdate,
  CommentField,
  CustomerFields,
  OrderTypeChoice,
  PaymentBlock,
} from "./CheckoutSections";
import { LoyaltyCardField, LoyaltyStep } from "./LoyaltyStep";
import { requestPrint } from "./requestPrint";
import { Sheet, SheetButton } from "./Sheet";
import { type SentSale, useCheckoutSale } from "./useCheckoutSale";

const STEP_TITLES: Record<CheckoutStep, string> = { form: "Encaissement", loyalty: "Fidélité" };

/**
 * The checkout sheet: order type, the lines and total, a comment, single, split or deferred
 * payment and the customer. It is mounted afresh at each opening, so closing it drops what was typed.
 */
export function CheckoutModal(props: {
  cart: readonly CartLine[];
  cartId: string;
  sentSale: RefObject<SentSale | null>;
  onClose: () => void;
  onSaleFinished: (order: Order) => void;
}) {
  const { cart } = props;
  const { config } = usePym();
  const { hasFeature } = useAuth();
  const loyaltyMode = counterLoyaltyMode(hasFeature("loyalty"), config?.loyaltyAutoEnabled);
  // The choices draw the sheet; the texts are its draft: a key typed in one draws nothing here, and
  // the sale reads them when it is sent. Both belong to this opening: a sheet closed in its form step
  // drops what was typed, and a sale already sent is kept by the till (`sentSale`), not by the sheet.
  const [state, setState] = useState<CheckoutChoices>(initialCheckoutChoices);
  const draft = useOpeningDraft<CheckoutTexts>(initialCheckoutTexts());
  const [step, setStep] = useState<CheckoutStep>("form");
  // The automatic step: the order answered (its total the total to pay), the phone sent and the
  // name typed.
  const [autoStep, setAutoStep] = useState<{ order: Order; phone: string; name: string } | null>(null);
  // The manual card: the card found for the typed code (the field keeps the code) and the card whose
  // gift was chosen.
  const [card, setCard] = useState<LoyaltyCard | null>(null);
  const [giftCardId, setGiftCardId] = useState<string | null>(null);
  const cardGeneration = useRef(0);
  const cardCodeChanged = useCallback(() => {
    cardGeneration.current++;
    setCard(null);
  }, []);

  const packaging = packagingOf(cart, state.orderType);
  const total = totalToPay(cart, state.orderType);
  // Made once: the parts of the form keep their props from key to key.
  const update = useCallback<CheckoutUpdate>(
    (patch) => setState((current) => ({ ...current, ...patch })),
    [],
  );
  const { deferred, split, splitLines, method } = state;
  const payment = useMemo(
    () => ({ deferred, split, splitLines, method }),
    [deferred, split, splitLines, method],
  );

  const { submit, closeAfterDoubt, unanswered, mayBeRecorded, giftValidated } = useCheckoutSale({
    cart,
    cartId: props.cartId,
    sentSale: props.sentSale,
    form: () => ({ ...state, ...draft.get() }),
    total,
    loyaltyMode,
    card,
    giftCardId,
    onClose: props.onClose,
    onSaleFinished: props.onSaleFinished,
    onLoyaltyStep: (order, phone) => {
      setAutoStep({ order, phone, name: draft.get().customerName });
      setStep("loyalty");
    },
  });

  // The sale is finished once, whatever answer or key comes after.
  const finished = useRef(false);
  const [stepBusy, setStepBusy] = useState(false);
  const finishAutoStep = () => {
    if (!autoStep || finished.current) return;
    finished.current = true;
    requestPrint(autoStep.order, PRINT_REQUESTS.paidSale);
    props.onSaleFinished(autoStep.order);
  };

  // While the order, the gift or the points are being sent, neither "✕" nor Escape closes the sheet.
  // At the loyalty step the sale exists: closing acts as "Ignorer".
  const closeDisabled = submit.busy || stepBusy || closeAfterDoubt.busy;
  const close = () => {
    if (closeDisabled) return;
    if (step === "loyalty") finishAutoStep();
    else if (mayBeRecorded()) void closeAfterDoubt.run();
    else props.onClose();
  };

  const submitSale = useHandler(() => void submit.run());
  const mainLabel = state.deferred
    ? `Enregistrer (non payée) — ${formatMoney(total)}`
    : `Valider — ${formatMoney(total)}`;

  const firstChoice = useFocusOnShow<View>(step);
  return (
    <Sheet
      title={STEP_TITLES[step]}
      onClose={close}
      closeDisabled={closeDisabled}
      testID="checkout"
      footer={
        step === "loyalty" ? undefined : (
          <View style={styles.footer}>
            {unanswered ? (
              <Text style={styles.doubt} testID="checkout-unanswered">
                {SALE_UNANSWERED.note}
              </Text>
            ) : null}
            <SheetButton
              testID="checkout-submit"
              disabled={submit.busy || closeAfterDoubt.busy}
              onPress={submitSale}
              label={
                submit.busy || closeAfterDoubt.busy ? (
                  <ActivityIndicator accessibilityLabel="En cours" color={colors.onTint} />
                ) : (
                  mainLabel
                )
              }
            />
          </View>
        )
      }
    >
      {step === "loyalty" && autoStep ? (
        <LoyaltyStep
          order={autoStep.order}
          phone={autoStep.phone}
          typedName={autoStep.name}
          organisationThreshold={config?.rewardThreshold}
          onFinish={finishAutoStep}
          onBusy={setStepBusy}
        />
      ) : (
        <ScrollView contentContainerStyle={styles.content} keyboardShouldPersistTaps="handled">
          <OrderTypeChoice orderType={state.orderType} firstChoice={firstChoice} update={update} />
          <CartLines cart={cart} packaging={packaging} total={total} />
          <CommentField draft={draft} />
          <PaymentBlock payment={payment} draft={draft} total={total} update={update} onSubmit={submitSale} />
          <CustomerFields draft={draft} loyaltyMode={loyaltyMode} />
          {loyaltyMode === "manual" ? (
            <LoyaltyCardField
              onCodeChanged={cardCodeChanged}
              card={card}
              onCard={setCard}
              giftCardId={giftCardId}
              onGift={setGiftCardId}
              giftValidated={giftValidated}
              organisationThreshold={config?.rewardThreshold}
              generation={cardGeneration}
            />
          ) : null}
        </ScrollView>
      )}
    </Sheet>
  );
}

const styles = StyleSheet.create({
  content: { paddingHorizontal: 20, paddingBottom: 20 },
  footer: { gap: 8 },
  doubt: {
    fontSize: 13,
    fontWeight: "600",
    color: colors.palette.amber800,
    backgroundColor: colors.palette.amber100,
    borderRadius: 8,
    padding: 8,
  },
});
