import { useEffect, useMemo, useRef, useState } from "react";
import { Pressable, type ScrollView, StyleSheet, Text, useWindowDimensions, View } from "react-native";
import { FieldInput, type FieldInputNode } from "@/components/FieldInput";
import { $tillHeader } from "@/components/tillHeader";
import { usePos } from "@/context/PosContext";
import { usePym } from "@/context/PymContext";
import {
  ALL_CHIP,
  addToCart,
  articleCount,
  type CartLine,
  type CartOption,
  GRID,
  gridGeometry,
  hasOptions,
  quantityPerItem,
  shownCategories,
  shownItems,
} from "@/models/cart";
import type { Category, MenuItem } from "@/models/catalogue";
import { newIntentKey } from "@/models/intentKey";
import type { Order } from "@/models/sale";
import { type CashMovementType, isOpenShift } from "@/models/shift";
import { useServerLoad } from "@/queries/core";
import { tillMenuQuery } from "@/queries/orders";
import { colors } from "@/theme/colors";
import { focusElement, focusFirstControl } from "@/utils/focus";
import { announce } from "@/utils/liveRegion";
import { ShiftCloseScreen } from "../ShiftCloseScreen";
import { CartBar } from "./CartBar";
import { CashMovementModal } from "./CashMovementModal";
import { CheckoutModal } from "./CheckoutModal";
import { MenuGrid } from "./MenuGrid";
import { ModifierPickerModal } from "./ModifierPickerModal";
import { OpenOrderPicker } from "./OpenOrderPicker";
import { SaleConfirmModal } from "./SaleConfirmModal";
import { POS_COLORS } from "./Sheet";
import { useCartClear } from "./useCartClear";
import type { SentSale } from "./useCheckoutSale";
import { type Picked, useOrderTarget } from "./useOrderTarget";

type OpenSheet =
  { kind: "picker"; item: MenuItem } | { kind: "checkout" } | { kind: "cash"; type: CashMovementType } | null;

interface LoadedMenu {
  storeId: string | null;
  menu: Category[];
}

const NO_MENU: LoadedMenu = { storeId: null, menu: [] };

/** The counter's sales screen: the store's menu as a grid, the cart and the way to checkout. */
export function POSScreen(props: { targetOrderId?: string; onTargetHandled?: () => void }) {
  const { device, activeShift, activeStore } = usePos();
  const { config } = usePym();
  const { width } = useWindowDimensions();
  const storeId = activeStore?.id ?? config?.defaultStoreId ?? null;

  // The menu of the current store; an answer for an earlier store or an earlier "↻" is dropped.
  const menuLoad = useServerLoad<LoadedMenu>(tillMenuQuery(storeId ?? ""), {
    initial: NO_MENU,
    enabled: !!storeId,
    keepData: true,
    fallbackError: "Impossible de charger le menu",
  });
  // A failed reload keeps the store's menu under its failure; another store's menu is never shown.
  const menu = menuLoad.data.storeId === storeId ? menuLoad.data.menu : NO_MENU.menu;
  // The grid shows that the menu is on its way until the store's first answer (or an empty one reloaded).
  const menuPending =
    menuLoad.loading && !menuLoad.error && (menuLoad.data.storeId !== storeId || menu.length === 0);

  const [selectedChip, setSelectedChip] = useState<string | null>(ALL_CHIP);
  const [search, setSearch] = useState("");
  const [cart, setCart] = useState<CartLine[]>([]);
  const [sheet, setSheet] = useState<OpenSheet>(null);
  const [confirmed, setConfirmed] = useState<Order | null>(null);
  const [closing, setClosing] = useState(false);
  const searchField = useRef<FieldInputNode>(null);
  const grid = useRef<ScrollView>(null);
  // The search field has the focus when the till opens, after a sale's confirmation and back from
  // the closing screen: the next sale starts there.
  useEffect(() => {
    if (!confirmed && !closing) focusElement(searchField.current);
  }, [confirmed, closing]);

  const categories = useMemo(() => shownCategories(menu), [menu]);
  // A chip whose category left the menu falls back to "Tout".
  const chip = categories.some((category) => category.id === selectedChip) ? selectedChip : ALL_CHIP;
  const items = useMemo(() => shownItems(menu, chip, search), [menu, chip, search]);
  const perItem = useMemo(() => quantityPerItem(cart), [cart]);
  const { columns, tileWidth } = gridGeometry(width);

  const shiftHeld = isOpenShift(activeShift);

  // Adding to an open order: the order targeted, the picker of the store's open orders.
  const [pickerOpen, setPickerOpen] = useState(false);
  // Each emptying of the cart takes a new number: an append sent before it leaves the cart alone.
  const cartEpoch = useRef(0);
  // One cart is one sale: its id names the sale's intent in the session's store, so the sheet closed
  // and opened again (or a press after a lost answer) finds the same sale and key.
  const [cartId, setCartId] = useState(newCartId);
  const sentSale = useRef<SentSale | null>(null);
  const { picked, target, loadTarget, dropTarget, append, locked, forgetBatch } = useOrderTarget(
    cart,
    setCart,
    cartEpoch,
  );
  const emptyCart = () => {
    cartEpoch.current++;
    setCart([]);
    setCartId(newCartId());
    sentSale.current = null;
    forgetBatch();
  };
  const cartClear = useCartClear(cartId, emptyCart);

  // An order named by another screen is loaded once; the parameter is then cleared.
  const routed = props.targetOrderId;
  const lastRouted = useRef<string | null>(null);
  const onTargetHandled = props.onTargetHandled;
  // biome-ignore lint/correctness/useExhaustiveDependencies: acts on a new parameter only
  useEffect(() => {
    if (!routed) {
      lastRouted.current = null;
      return;
    }
    if (routed === lastRouted.current) return;
    lastRouted.current = routed;
    loadTarget({ orderId: routed, failure: "Impossible de charger la commande sélectionnée" });
    onTargetHandled?.();
  }, [routed]);

  if (closing) {
    return <ShiftCloseScreen onShiftClosed={() => setClosing(false)} onCancel={() => setClosing(false)} />;
  }

  const add = (item: MenuItem, options: CartOption[] = []) => {
    setCart((current) => addToCart(current, item, options));
    announce(`${item.name} ajouté au panier`);
  };
  const tap = (item: MenuItem) => {
    if (hasOptions(item)) setSheet({ kind: "picker", item });
    else add(item);
  };
  const openCash = (type: CashMovementType) => {
    if (shiftHeld) setSheet({ kind: "cash", type });
  };
  const count = articleCount(cart);

  return (
    <View style={styles.page}>
      <View style={styles.header}>
        <View style={styles.titleBlock}>
          <Text accessibilityRole="header" style={styles.title}>
            Caisse
          </Text>
          <Text style={styles.device}>{device?.name ?? "Appareil"}</Text>
        </View>
        <View style={styles.actions}>
          {cart.length > 0 ? (
            <HeaderButton
              label="Vider"
              onPress={cartClear.clear}
              disabled={cartClear.busy}
              busy={cartClear.busy}
              style={styles.clear}
              textStyle={styles.clearText}
            />
          ) : null}
          <HeaderButton
            label="↻"
            accessibilityLabel="Recharger le menu"
            onPress={menuLoad.reload}
            disabled={menuLoad.loading}
            style={styles.neutral}
            textStyle={styles.neutralText}
          />
          {!picked ? (
            <HeaderButton
              label="🧾 Commande"
              onPress={() => {
                if (storeId) setPickerOpen(true);
              }}
              style={styles.neutral}
              textStyle={styles.neutralText}
            />
          ) : null}
          <HeaderButton
            label="↓ Entrée"
            onPress={() => openCash("IN")}
            style={styles.inButton}
            textStyle={styles.whiteText}
          />
          <HeaderButton
            label="↑ Sortie"
            onPress={() => openCash("OUT")}
            style={styles.outButton}
            textStyle={styles.whiteText}
          />
          <HeaderButton
            label="Fermer"
            onPress={() => setClosing(true)}
            style={styles.close}
            textStyle={styles.closeText}
          />
        </View>
      </View>

      {picked ? (
        <View style={styles.targetBanner} testID="append-banner">
          <Text style={styles.targetText} numberOfLines={1}>
            {bannerText(picked, target)}
          </Text>
          <Pressable
            accessibilityRole="button"
            onPress={() => {
              dropTarget();
              emptyCart();
            }}
            style={styles.targetLeave}
          >
            <Text style={styles.targetLeaveText}>Quitter</Text>
          </Pressable>
        </View>
      ) : null}

      <View style={styles.searchRow}>
        <FieldInput
          ref={searchField}
          style={styles.search}
          value={search}
          onChangeText={setSearch}
          blurOnSubmit={false}
          onSubmitEditing={() => focusFirstControl(grid.current)}
          placeholder="Rechercher un article…"
          placeholderTextColor={POS_COLORS.placeholder}
          accessibilityLabel="Rechercher un article"
        />
        {search !== "" ? (
          <Pressable
            accessibilityRole="button"
            accessibilityLabel="Effacer la recherche"
            onPress={() => setSearch("")}
            style={styles.searchClear}
            hitSlop={8}
          >
            <Text style={styles.searchClearText}>✕</Text>
          </Pressable>
        ) : null}
      </View>

      <MenuGrid
        categories={categories}
        chip={chip}
        setSelectedChip={setSelectedChip}
        items={items}
        menuPending={menuPending}
        load={menuLoad}
        columns={columns}
        tileWidth={tileWidth}
        perItem={perItem}
        tap={tap}
        grid={grid}
      />

      {cart.length > 0 ? (
        <CartBar
          cart={cart}
          setCart={setCart}
          locked={locked}
          appending={!!picked}
          // The order picked is on its way: nothing goes to it before it is known.
          append={{ busy: append.busy || (!!picked && !target), run: append.run }}
          count={count}
          checkout={() => setSheet({ kind: "checkout" })}
        />
      ) : null}

      {sheet?.kind === "picker" ? (
        <ModifierPickerModal
          item={sheet.item}
          onClose={() => setSheet(null)}
          onAdd={(options) => {
            add(sheet.item, options);
            setSheet(null);
          }}
        />
      ) : null}
      {pickerOpen && storeId ? (
        <OpenOrderPicker
          storeId={storeId}
          onClose={() => setPickerOpen(false)}
          onPick={(row) => {
            setPickerOpen(false);
            loadTarget({
              orderId: row.id,
              reference: row.reference,
              customerName: row.customerName,
              failure: "Impossible de charger cette commande",
            });
          }}
        />
      ) : null}
      {/* A sale under way is its own: an order picked or routed meanwhile never closes it. */}
      {sheet?.kind === "checkout" ? (
        <CheckoutModal
          cart={cart}
          cartId={cartId}
          sentSale={sentSale}
          onClose={() => setSheet(null)}
          onSaleFinished={(order) => {
            setSheet(null);
            emptyCart();
            setConfirmed(order);
          }}
        />
      ) : null}
      {sheet?.kind === "cash" && activeShift ? (
        <CashMovementModal shiftId={activeShift.id} initialType={sheet.type} onClose={() => setSheet(null)} />
      ) : null}
      {confirmed ? <SaleConfirmModal order={confirmed} onClose={() => setConfirmed(null)} /> : null}
    </View>
  );
}

/** A fresh id for a new cart. */
function newCartId(): string {
  return newIntentKey("cart");
}

/** The banner of the order added to: named from the press, its customer once it is loaded. */
function bannerText(picked: Picked, target: Order | null): string {
  const reference = target?.reference ?? picked.reference;
  const customer = target?.customerName ?? picked.customerName;
  if (!reference) return "🧾 Ajout à une commande : chargement…";
  return customer
    ? `🧾 Ajout à la commande ${reference} · ${customer}`
    : `🧾 Ajout à la commande ${reference}`;
}

function HeaderButton(props: {
  label: string;
  accessibilityLabel?: string;
  onPress: () => void;
  disabled?: boolean;
  busy?: boolean;
  style: object;
  textStyle: object;
}) {
  return (
    <Pressable
      accessibilityRole="button"
      accessibilityLabel={props.accessibilityLabel}
      accessibilityState={{ disabled: !!props.disabled, busy: !!props.busy }}
      disabled={props.disabled}
      onPress={props.onPress}
      style={[styles.headerButton, props.style, props.disabled && styles.dimmed]}
    >
      <Text style={[styles.headerButtonText, props.textStyle]}>{props.label}</Text>
    </Pressable>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: POS_COLORS.page },
  targetBanner: {
    flexDirection: "row",
    alignItems: "center",
    backgroundColor: colors.palette.amber100,
    borderBottomWidth: 1,
    borderBottomColor: colors.palette.amber500,
    paddingHorizontal: 16,
    paddingVertical: 8,
    gap: 12,
  },
  targetText: { flex: 1, fontSize: 14, fontWeight: "700", color: colors.palette.amber800 },
  targetLeave: {
    paddingHorizontal: 12,
    paddingVertical: 6,
    borderRadius: 8,
    backgroundColor: colors.palette.white,
  },
  targetLeaveText: { color: colors.palette.amber800, fontWeight: "700" },
  header: { ...$tillHeader, justifyContent: "space-between" },
  titleBlock: { flexShrink: 1 },
  title: { fontSize: 20, fontWeight: "700", color: POS_COLORS.text },
  device: { fontSize: 13, color: POS_COLORS.muted },
  actions: {
    flexDirection: "row",
    alignItems: "center",
    gap: 8,
    flexWrap: "wrap",
    justifyContent: "flex-end",
  },
  headerButton: { paddingHorizontal: 12, paddingVertical: 8, borderRadius: 8 },
  headerButtonText: { fontSize: 14, fontWeight: "700" },
  dimmed: { opacity: 0.4 },
  clear: { backgroundColor: colors.palette.gray100 },
  clearText: { color: POS_COLORS.text },
  neutral: { backgroundColor: colors.palette.gray100 },
  neutralText: { color: POS_COLORS.text },
  inButton: { backgroundColor: POS_COLORS.green },
  outButton: { backgroundColor: POS_COLORS.red },
  whiteText: { color: colors.onTint },
  close: { backgroundColor: colors.palette.red100 },
  closeText: { color: POS_COLORS.brand },
  searchRow: {
    flexDirection: "row",
    alignItems: "center",
    marginHorizontal: GRID.padding,
    marginTop: 10,
    backgroundColor: POS_COLORS.card,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: POS_COLORS.border,
  },
  search: { flex: 1, paddingVertical: 10, paddingHorizontal: 12, fontSize: 15, color: POS_COLORS.text },
  searchClear: { paddingHorizontal: 12 },
  searchClearText: { fontSize: 16, color: POS_COLORS.muted },
});
