import { type Ref, type RefObject, useCallback, useEffect, useRef, useState } from "react";
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, TextInput, View } from "react-native";
import { Radio, RadioGroup } from "@/components/RadioGroup";
import { useAuth } from "@/context/AuthContext";
import { usePym } from "@/context/PymContext";
import { type CartLine, formatMoney } from "@/models/cart";
import {
  type CheckoutState,
  type CheckoutStep,
  changeOf,
  initialCheckoutState,
  PAYMENT_METHOD_OPTIONS,
  PRINT_REQUESTS,
  packagingOf,
  SALE_UNANSWERED,
  splitBadge,
  totalToPay,
  typeSplitAmount,
} from "@/models/checkout";
import { counterLoyaltyMode, phoneFieldTitle } from "@/models/checkoutLoyalty";
import type { LoyaltyCard } from "@/models/loyalty";
import type { Order, OrderType } from "@/models/sale";
import { colors } from "@/theme/colors";
import { useFocusOnShow } from "@/utils/focus";
import { announce } from "@/utils/liveRegion";
import { LoyaltyCardField, LoyaltyStep } from "./LoyaltyStep";
import { requestPrint } from "./requestPrint";
import { POS_COLORS, Sheet, SheetButton, sheetStyles } from "./Sheet";
import { type SentSale, useCheckoutSale } from "./useCheckoutSale";

const STEP_TITLES: Record<CheckoutStep, string> = { form: "Encaissement", loyalty: "Fidélité" };

const ORDER_TYPE_BUTTONS: readonly { value: Exclude<OrderType, "DELIVERY">; label: string }[] = [
  { value: "ON_SITE", label: "🏠 Sur place" },
  { value: "TAKEAWAY", label: "🥡 À emporter" },
];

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
  const [state, setState] = useState<CheckoutState>(initialCheckoutState);
  const [step, setStep] = useState<CheckoutStep>("form");
  // The automatic step: the order answered (its total the total to pay) and the phone typed.
  const [autoStep, setAutoStep] = useState<{ order: Order; phone: string } | null>(null);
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
  const change = changeOf(state.method, state.received, total);
  // The change due is read out as it changes (the live region keeps only the last figure).
  useEffect(() => {
    if (change > 0) announce(`Rendu : ${formatMoney(change)}`);
  }, [change]);
  const update = (patch: Partial<CheckoutState>) => setState((current) => ({ ...current, ...patch }));

  const { submit, closeAfterDoubt, unanswered, mayBeRecorded, giftValidated } = useCheckoutSale({
    cart,
    cartId: props.cartId,
    sentSale: props.sentSale,
    state,
    total,
    loyaltyMode,
    card,
    giftCardId,
    onClose: props.onClose,
    onSaleFinished: props.onSaleFinished,
    onLoyaltyStep: (order, phone) => {
      setAutoStep({ order, phone });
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

  const badge = splitBadge(state.splitLines, total);
  const badgeStyle =
    badge.kind === "ok"
      ? styles.badgeOk
      : badge.kind === "remaining"
        ? styles.badgeRemaining
        : styles.badgeOver;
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
              onPress={() => void submit.run()}
              label={
                submit.busy || closeAfterDoubt.busy ? <ActivityIndicator color={colors.onTint} /> : mainLabel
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
          typedName={state.customerName}
          organisationThreshold={config?.rewardThreshold}
          onFinish={finishAutoStep}
          onBusy={setStepBusy}
        />
      ) : (
        <ScrollView contentContainerStyle={styles.content} keyboardShouldPersistTaps="handled">
          <Text style={sheetStyles.sectionTitle}>Type de commande</Text>
          <RadioGroup style={styles.row} label={"Type de commande"}>
            {ORDER_TYPE_BUTTONS.map((button) => (
              <Choice
                key={button.value}
                // The sheet opens on its first choice, not on "✕".
                ref={state.orderType === button.value ? firstChoice : undefined}
                label={button.label}
                selected={state.orderType === button.value}
                onPress={() => update({ orderType: button.value })}
              />
            ))}
          </RadioGroup>

          <Text style={sheetStyles.sectionTitle}>Articles</Text>
          <View style={styles.lines}>
            {cart.map((line) => (
              <View key={line.lineKey} style={styles.lineRow}>
                <Text style={styles.lineName} numberOfLines={2}>
                  {line.quantity}× {line.name}
                </Text>
                <Text style={styles.lineAmount}>{formatMoney(line.price * line.quantity)}</Text>
              </View>
            ))}
            {packaging > 0 ? (
              <View style={styles.lineRow}>
                <Text style={[styles.lineName, styles.muted]}>Emballage</Text>
                <Text style={[styles.lineAmount, styles.muted]}>{formatMoney(packaging)}</Text>
              </View>
            ) : null}
            <View style={[styles.lineRow, styles.totalRow]}>
              <Text style={styles.totalLabel}>Total à payer</Text>
              <Text style={styles.totalAmount}>{formatMoney(total)}</Text>
            </View>
          </View>

          <Text style={sheetStyles.sectionTitle}>Commentaire (optionnel)</Text>
          <TextInput
            style={[sheetStyles.input, styles.multiline]}
            value={state.comment}
            onChangeText={(comment) => update({ comment })}
            placeholder="Ex : sans sucre, allergie gluten…"
            placeholderTextColor={POS_COLORS.placeholder}
            accessibilityLabel="Commentaire (optionnel)"
            multiline
          />

          <View style={styles.paymentHead}>
            <Text style={[sheetStyles.sectionTitle, styles.flex]}>Mode de paiement</Text>
            <Toggle
              label={`Payer plus tard ${state.deferred ? "✓" : ""}`}
              on={state.deferred}
              onPress={() => update({ deferred: !state.deferred })}
            />
            {!state.deferred ? (
              <Toggle
                label={`Partagé ${state.split ? "✓" : ""}`}
                on={state.split}
                onPress={() => update({ split: !state.split })}
              />
            ) : null}
          </View>
          {state.deferred ? (
            <Text style={styles.note}>
              La commande sera enregistrée non payée. L'encaissement se fera plus tard depuis l'onglet
              Commandes.
            </Text>
          ) : state.split ? (
            <View style={styles.splitBlock}>
              {state.splitLines.map((line, index) => (
                <RadioGroup
                  // biome-ignore lint/suspicious/noArrayIndexKey: the editor always has its two lines
                  key={index}
                  style={styles.splitRow}
                  label={`Paiement ${index + 1}`}
                >
                  {PAYMENT_METHOD_OPTIONS.map((method) => (
                    <Radio
                      key={method.value}
                      accessibilityLabel={`${method.label} ${index + 1}`}
                      chosen={line.method === method.value}
                      onPress={() => {
                        const lines = [...state.splitLines] as CheckoutState["splitLines"];
                        lines[index] = { ...lines[index], method: method.value };
                        update({ splitLines: lines });
                      }}
                      style={[styles.splitMethod, line.method === method.value && styles.selected]}
                    >
                      <Text style={styles.icon}>{method.icon}</Text>
                    </Radio>
                  ))}
                  <TextInput
                    style={[sheetStyles.input, styles.flex]}
                    value={line.amount}
                    onChangeText={(text) =>
                      update({ splitLines: typeSplitAmount(state.splitLines, index as 0 | 1, text, total) })
                    }
                    placeholder="0"
                    placeholderTextColor={POS_COLORS.placeholder}
                    inputMode="decimal"
                    keyboardType="decimal-pad"
                    accessibilityLabel={`Montant ${index + 1}`}
                  />
                </RadioGroup>
              ))}
              <Text style={[styles.badge, badgeStyle]}>{badge.text}</Text>
            </View>
          ) : (
            <View>
              <RadioGroup style={styles.methods} label={"Mode de paiement"}>
                {PAYMENT_METHOD_OPTIONS.map((method) => (
                  <Radio
                    key={method.value}
                    chosen={state.method === method.value}
                    onPress={() => update({ method: method.value })}
                    style={[styles.method, state.method === method.value && styles.selected]}
                  >
                    <Text style={styles.icon}>{method.icon}</Text>
                    <Text style={styles.methodLabel}>{method.label}</Text>
                  </Radio>
                ))}
              </RadioGroup>
              {state.method === "CASH" ? (
                <View style={styles.receivedRow}>
                  <Text style={styles.receivedLabel}>Reçu</Text>
                  <TextInput
                    style={[sheetStyles.input, styles.flex]}
                    value={state.received}
                    onChangeText={(received) => update({ received })}
                    placeholder={formatMoney(total)}
                    placeholderTextColor={POS_COLORS.placeholder}
                    inputMode="decimal"
                    keyboardType="decimal-pad"
                    accessibilityLabel="Reçu"
                    blurOnSubmit={false}
                    onSubmitEditing={() => void submit.run()}
                  />
                  {change > 0 ? (
                    <Text style={[styles.badge, styles.badgeOk]}>Rendu : {formatMoney(change)}</Text>
                  ) : null}
                </View>
              ) : null}
            </View>
          )}

          <Text style={sheetStyles.sectionTitle}>Nom client (optionnel)</Text>
          <TextInput
            style={sheetStyles.input}
            value={state.customerName}
            onChangeText={(customerName) => update({ customerName })}
            placeholder="Laisser vide si anonyme"
            placeholderTextColor={POS_COLORS.placeholder}
            accessibilityLabel="Nom client (optionnel)"
          />

          <Text style={sheetStyles.sectionTitle}>{phoneFieldTitle(loyaltyMode)}</Text>
          <TextInput
            style={sheetStyles.input}
            value={state.customerPhone}
            onChangeText={(customerPhone) => update({ customerPhone })}
            placeholder="034 XX XXX XX"
            placeholderTextColor={POS_COLORS.placeholder}
            inputMode="tel"
            keyboardType="phone-pad"
            accessibilityLabel="Téléphone client"
          />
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

function Choice(props: { label: string; selected: boolean; onPress: () => void; ref?: Ref<View> }) {
  return (
    <Radio
      ref={props.ref}
      chosen={props.selected}
      onPress={props.onPress}
      style={[styles.choice, props.selected && styles.selected]}
    >
      <Text style={[styles.choiceText, props.selected && styles.choiceTextSelected]}>{props.label}</Text>
    </Radio>
  );
}

function Toggle(props: { label: string; on: boolean; onPress: () => void }) {
  return (
    <Pressable
      accessibilityRole="switch"
      accessibilityState={{ checked: props.on }}
      onPress={props.onPress}
      style={[styles.toggle, props.on && styles.toggleOn]}
    >
      <Text style={[styles.toggleText, props.on && styles.toggleTextOn]}>{props.label.trimEnd()}</Text>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  content: { paddingHorizontal: 20, paddingBottom: 20 },
  row: { flexDirection: "row", gap: 10 },
  flex: { flex: 1 },
  muted: { color: POS_COLORS.muted },
  choice: {
    flex: 1,
    paddingVertical: 12,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: POS_COLORS.border,
    alignItems: "center",
  },
  selected: { borderColor: POS_COLORS.brand, backgroundColor: POS_COLORS.pale },
  choiceText: { fontSize: 15, color: POS_COLORS.text },
  choiceTextSelected: { color: POS_COLORS.brand, fontWeight: "700" },
  lines: { borderRadius: 10, backgroundColor: POS_COLORS.page, padding: 12, gap: 6 },
  lineRow: { flexDirection: "row", justifyContent: "space-between", gap: 12 },
  lineName: { flex: 1, fontSize: 14, color: POS_COLORS.text },
  lineAmount: { fontSize: 14, color: POS_COLORS.text },
  totalRow: { borderTopWidth: 1, borderTopColor: POS_COLORS.border, paddingTop: 8, marginTop: 4 },
  totalLabel: { fontSize: 16, fontWeight: "700", color: POS_COLORS.text },
  totalAmount: { fontSize: 16, fontWeight: "700", color: POS_COLORS.brand },
  multiline: { minHeight: 60, textAlignVertical: "top" },
  paymentHead: { flexDirection: "row", alignItems: "center", gap: 8 },
  toggle: {
    marginTop: 8,
    paddingHorizontal: 10,
    paddingVertical: 5,
    borderRadius: 14,
    borderWidth: 1,
    borderColor: POS_COLORS.border,
  },
  toggleOn: { backgroundColor: POS_COLORS.brand, borderColor: POS_COLORS.brand },
  toggleText: { fontSize: 12, color: POS_COLORS.text },
  toggleTextOn: { color: colors.onTint, fontWeight: "700" },
  note: {
    fontSize: 14,
    color: colors.palette.amber800,
    backgroundColor: colors.palette.amber100,
    borderRadius: 10,
    padding: 12,
  },
  methods: { flexDirection: "row", flexWrap: "wrap", gap: 10 },
  method: {
    flexBasis: "45%",
    flexGrow: 1,
    paddingVertical: 10,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: POS_COLORS.border,
    alignItems: "center",
    gap: 2,
  },
  icon: { fontSize: 20 },
  methodLabel: { fontSize: 14, color: POS_COLORS.text },
  receivedRow: { flexDirection: "row", alignItems: "center", gap: 10, marginTop: 12 },
  receivedLabel: { fontSize: 15, fontWeight: "600", color: POS_COLORS.text },
  splitBlock: { gap: 10 },
  splitRow: { flexDirection: "row", alignItems: "center", gap: 6 },
  splitMethod: {
    width: 40,
    height: 40,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: POS_COLORS.border,
    alignItems: "center",
    justifyContent: "center",
  },
  badge: {
    alignSelf: "flex-start",
    borderRadius: 8,
    paddingHorizontal: 10,
    paddingVertical: 6,
    fontSize: 14,
    fontWeight: "700",
    overflow: "hidden",
  },
  badgeOk: { backgroundColor: colors.palette.leaf100, color: colors.palette.leaf800 },
  badgeRemaining: { backgroundColor: colors.palette.yellow100, color: colors.palette.yellow800 },
  badgeOver: { backgroundColor: colors.palette.red100, color: colors.palette.red800 },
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
