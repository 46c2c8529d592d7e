/**
 * The parts of the checkout's form. Each is drawn again only when its own values change: the
 * choices are the sheet's state, handed with handlers made once; the texts are the sheet's draft,
 * so a key typed in one of them draws nothing, except the change due, drawn alone from the amount
 * received.
 */
import { memo, type Ref, useEffect } from "react";
import { Pressable, StyleSheet, Text, View } from "react-native";
import { FieldInput } from "@/components/FieldInput";
import { Radio, RadioGroup } from "@/components/RadioGroup";
import { type CartLine, formatMoney } from "@/models/cart";
import {
  type CheckoutChoices,
  type CheckoutTexts,
  changeOf,
  PAYMENT_METHOD_OPTIONS,
  splitBadge,
  typeSplitAmount,
} from "@/models/checkout";
import { type CounterLoyaltyMode, phoneFieldTitle } from "@/models/checkoutLoyalty";
import type { OrderType } from "@/models/sale";
import { colors } from "@/theme/colors";
import { type Draft, useDraftValue } from "@/utils/formDraft";
import { announce } from "@/utils/liveRegion";
import { POS_COLORS, sheetStyles } from "./Sheet";

/** A change of the checkout's choices: the fields it names take the values it gives. */
export type CheckoutUpdate = (patch: Partial<CheckoutChoices>) => void;

/** The checkout's texts as typed (`useDraft`). */
export type CheckoutDraft = Draft<CheckoutTexts>;

const ORDER_TYPE_BUTTONS: readonly { value: Exclude<OrderType, "DELIVERY">; label: string }[] = [
  { value: "ON_SITE", label: "🏠 Sur place" },
  { value: "TAKEAWAY", label: "🥡 À emporter" },
];

/** "Type de commande": on site or take-away; the chosen one holds `firstChoice`, focused at opening. */
export const OrderTypeChoice = memo(function OrderTypeChoice(props: {
  orderType: OrderType;
  firstChoice: Ref<View>;
  update: CheckoutUpdate;
}) {
  const { orderType, update } = props;
  return (
    <>
      <Text style={sheetStyles.sectionTitle}>Type de commande</Text>
      <RadioGroup style={styles.row} label={"Type de commande"}>
        {ORDER_TYPE_BUTTONS.map((button) => (
          <Choice
            key={button.value}
            // The sheet opens on its first choice, not on "✕".
            ref={orderType === button.value ? props.firstChoice : undefined}
            label={button.label}
            selected={orderType === button.value}
            onPress={() => update({ orderType: button.value })}
          />
        ))}
      </RadioGroup>
    </>
  );
});

/** "Articles": the cart's lines, the packaging and the total to pay. */
export const CartLines = memo(function CartLines(props: {
  cart: readonly CartLine[];
  packaging: number;
  total: number;
}) {
  const { cart, packaging, total } = props;
  return (
    <>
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
    </>
  );
});

/** "Commentaire (optionnel)". */
export const CommentField = memo(function CommentField(props: { draft: CheckoutDraft }) {
  return (
    <>
      <Text style={sheetStyles.sectionTitle}>Commentaire (optionnel)</Text>
      <FieldInput
        style={COMMENT_STYLE}
        text={props.draft.text("comment")}
        placeholder="Ex : sans sucre, allergie gluten…"
        placeholderTextColor={POS_COLORS.placeholder}
        accessibilityLabel="Commentaire (optionnel)"
        multiline
      />
    </>
  );
});

/**
 * "Mode de paiement": paid later, split in two, or one method (cash with the amount received and
 * the change due). Enter in the amount received sends the sale (`onSubmit`).
 */
export const PaymentBlock = memo(function PaymentBlock(props: {
  payment: Pick<CheckoutChoices, "deferred" | "split" | "splitLines" | "method">;
  draft: CheckoutDraft;
  total: number;
  update: CheckoutUpdate;
  onSubmit: () => void;
}) {
  const { payment, draft, total, update } = props;
  const badge = splitBadge(payment.splitLines, total);
  const badgeStyle =
    badge.kind === "ok"
      ? styles.badgeOk
      : badge.kind === "remaining"
        ? styles.badgeRemaining
        : styles.badgeOver;
  return (
    <>
      <View style={styles.paymentHead}>
        <Text style={[sheetStyles.sectionTitle, styles.flex]}>Mode de paiement</Text>
        <Toggle
          label={`Payer plus tard ${payment.deferred ? "✓" : ""}`}
          on={payment.deferred}
          onPress={() => update({ deferred: !payment.deferred })}
        />
        {!payment.deferred ? (
          <Toggle
            label={`Partagé ${payment.split ? "✓" : ""}`}
            on={payment.split}
            onPress={() => update({ split: !payment.split })}
          />
        ) : null}
      </View>
      {payment.deferred ? (
        <Text style={styles.note}>
          La commande sera enregistrée non payée. L'encaissement se fera plus tard depuis l'onglet Commandes.
        </Text>
      ) : payment.split ? (
        <View style={styles.splitBlock}>
          {payment.splitLines.map((line, index) => (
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
                    const lines = [...payment.splitLines] as CheckoutChoices["splitLines"];
                    lines[index] = { ...lines[index], method: method.value };
                    update({ splitLines: lines });
                  }}
                  style={[styles.splitMethod, line.method === method.value && styles.selected]}
                >
                  <Text style={styles.icon}>{method.icon}</Text>
                </Radio>
              ))}
              <FieldInput
                style={[sheetStyles.input, styles.flex]}
                value={line.amount}
                onChangeText={(text) =>
                  update({ splitLines: typeSplitAmount(payment.splitLines, index as 0 | 1, text, total) })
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
                chosen={payment.method === method.value}
                onPress={() => update({ method: method.value })}
                style={[styles.method, payment.method === method.value && styles.selected]}
              >
                <Text style={styles.icon}>{method.icon}</Text>
                <Text style={styles.methodLabel}>{method.label}</Text>
              </Radio>
            ))}
          </RadioGroup>
          {payment.method === "CASH" ? (
            <View style={styles.receivedRow}>
              <Text style={styles.receivedLabel}>Reçu</Text>
              <FieldInput
                style={[sheetStyles.input, styles.flex]}
                text={draft.text("received")}
                placeholder={formatMoney(total)}
                placeholderTextColor={POS_COLORS.placeholder}
                inputMode="decimal"
                keyboardType="decimal-pad"
                accessibilityLabel="Reçu"
                blurOnSubmit={false}
                onSubmitEditing={props.onSubmit}
              />
              <ChangeDue draft={draft} total={total} />
            </View>
          ) : null}
        </View>
      )}
    </>
  );
});

/**
 * The change due on the cash received, the one part drawn again by a key in "Reçu", and only when
 * the figure changes. It is read out as it changes (the live region keeps only the last figure).
 */
function ChangeDue(props: { draft: CheckoutDraft; total: number }) {
  const { total } = props;
  // Below the total there is no change: such keys draw nothing.
  const change = useDraftValue(props.draft, (texts) => Math.max(0, changeOf("CASH", texts.received, total)));
  useEffect(() => {
    if (change > 0) announce(`Rendu : ${formatMoney(change)}`);
  }, [change]);
  return change > 0 ? (
    <Text style={[styles.badge, styles.badgeOk]}>Rendu : {formatMoney(change)}</Text>
  ) : null;
}

/** The customer's name and phone (the phone's title says what the loyalty mode does with it). */
export const CustomerFields = memo(function CustomerFields(props: {
  draft: CheckoutDraft;
  loyaltyMode: CounterLoyaltyMode;
}) {
  return (
    <>
      <Text style={sheetStyles.sectionTitle}>Nom client (optionnel)</Text>
      <FieldInput
        style={sheetStyles.input}
        text={props.draft.text("customerName")}
        placeholder="Laisser vide si anonyme"
        placeholderTextColor={POS_COLORS.placeholder}
        accessibilityLabel="Nom client (optionnel)"
      />
      <Text style={sheetStyles.sectionTitle}>{phoneFieldTitle(props.loyaltyMode)}</Text>
      <FieldInput
        style={sheetStyles.input}
        text={props.draft.text("customerPhone")}
        placeholder="034 XX XXX XX"
        placeholderTextColor={POS_COLORS.placeholder}
        inputMode="tel"
        keyboardType="phone-pad"
        accessibilityLabel="Téléphone client"
      />
    </>
  );
});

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
});

const COMMENT_STYLE = [sheetStyles.input, styles.multiline];
