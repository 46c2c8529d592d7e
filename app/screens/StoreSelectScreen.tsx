import { type ReactNode, useCallback, useEffect, useRef, useState } from "react";
import { ActivityIndicator, Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { isOpenShift, type Shift, STORE_LOCKED_BY_SHIFT, storeLockedByShift } from "@/models/shift";
import type { Store } from "@/models/store";
import { ShiftCloseScreen } from "@/screens/ShiftCloseScreen";
import { colors } from "@/theme/colors";
import { Alert } from "@/utils/Alert";
import { focusElement, useFocusOnShow } from "@/utils/focus";

const PALETTE = {
  background: colors.palette.gray100,
  card: colors.card,
  spinner: colors.tint,
  border: colors.line,
  text: colors.heading,
  secondary: colors.muted,
};

export const STORES_LOAD_ERROR = "Impossible de charger les magasins";

/** Push-token registration for the store of the session; the desktop till has no push service. */
export async function registerFcmToken(_storeId?: string): Promise<void> {}

export interface StoreSelectScreenProps {
  stores: readonly Store[];
  onSelect: (store: Store) => void;
  /** The way out that every state of the picker offers. */
  onSignOut: () => void;
}

/**
 * The open shift this till holds when its store is none of the stores the user may use (another
 * store's shift left open, or its store made inactive): no store can be chosen until it is closed.
 */
export function shiftOutsideStores(shift: Shift | null | undefined, stores: readonly Store[]): Shift | null {
  if (!isOpenShift(shift) || typeof shift.storeId !== "string") return null;
  return stores.some((store) => store.isActive && store.id === shift.storeId) ? null : shift;
}

export const SHIFT_ELSEWHERE_TITLE = "Période de travail ouverte dans un autre magasin";

/** What the gate says of such a shift, and what the role may do about it. */
export function shiftElsewhereText(shift: Shift, canClose: boolean): string {
  const store = typeof shift.store?.name === "string" && shift.store.name ? ` (${shift.store.name})` : "";
  const where = `Cette caisse a une période de travail ouverte dans un magasin${store} qui ne fait pas partie de vos magasins.`;
  return canClose
    ? `${where} Fermez-la avec le montant compté pour choisir un magasin.`
    : `${where} Un administrateur doit la fermer avant que vous puissiez travailler sur cette caisse.`;
}

/** The store picker: active stores can be chosen, inactive ones are shown greyed. */
export function StoreSelectScreen({ stores, onSelect, onSignOut }: StoreSelectScreenProps) {
  // The first store that can be chosen takes the focus: choosing is what the user does next.
  const firstActive = stores.find((store) => store.isActive);
  const firstStore = useFocusOnShow<View>(firstActive?.id ?? null);
  return (
    <View style={styles.page}>
      <View style={styles.head}>
        <Text accessibilityRole="header" style={styles.headTitle}>
          Choisir un magasin
        </Text>
        <Text style={styles.secondary}>Sélectionnez le magasin pour cette session</Text>
      </View>
      {stores.length === 0 ? (
        <View style={styles.empty}>
          <Text style={styles.emptyIcon}>🏪</Text>
          <Text style={styles.emptyTitle}>Aucun magasin accessible</Text>
          <Text style={[styles.secondary, styles.centredText]}>
            {"Vous n'êtes assigné à aucun magasin.\nContactez votre administrateur."}
          </Text>
        </View>
      ) : (
        <ScrollView contentContainerStyle={styles.list}>
          {stores.map((store) => (
            <Pressable
              key={store.id}
              ref={store === firstActive ? firstStore : undefined}
              accessibilityRole="button"
              accessibilityState={{ disabled: !store.isActive }}
              disabled={!store.isActive}
              onPress={() => onSelect(store)}
              style={[styles.card, !store.isActive && styles.inactive]}
            >
              <View style={styles.tile}>
                <Text style={styles.tileIcon}>🏪</Text>
              </View>
              <View style={styles.cardBody}>
                <Text style={styles.name}>{store.name}</Text>
                {store.address ? <Text style={styles.secondary}>{store.address}</Text> : null}
                {store.phone ? <Text style={styles.secondary}>{store.phone}</Text> : null}
              </View>
              {store.isActive ? (
                <Text style={styles.arrow}>›</Text>
              ) : (
                <View style={styles.badge}>
                  <Text style={styles.badgeText}>Inactif</Text>
                </View>
              )}
            </Pressable>
          ))}
        </ScrollView>
      )}
      <View style={styles.footer}>
        <SignOutButton onPress={onSignOut} />
      </View>
    </View>
  );
}

function SignOutButton({ onPress }: { onPress: () => void }) {
  return (
    <Pressable accessibilityRole="button" onPress={onPress} style={styles.action}>
      <Text style={styles.actionText}>Se déconnecter</Text>
    </Pressable>
  );
}

/**
 * The gate's page for a shift open in a store the user lacks: it says so; an administrator closes
 * the shift with the counted cash, anybody signs out.
 */
function ShiftElsewhere(props: { shift: Shift; canClose: boolean; onSignOut: () => void }) {
  const [closing, setClosing] = useState(false);
  const first = useFocusOnShow<View>(closing);
  if (closing)
    return <ShiftCloseScreen onShiftClosed={() => setClosing(false)} onCancel={() => setClosing(false)} />;
  return (
    <View style={styles.page} testID="shift-elsewhere">
      <View style={styles.empty}>
        <Text style={styles.emptyIcon}>🔒</Text>
        <Text accessibilityRole="header" style={[styles.emptyTitle, styles.centredText]}>
          {SHIFT_ELSEWHERE_TITLE}
        </Text>
        <Text style={[styles.secondary, styles.centredText, styles.narrow]}>
          {shiftElsewhereText(props.shift, props.canClose)}
        </Text>
        {props.canClose ? (
          <Pressable
            ref={first}
            accessibilityRole="button"
            onPress={() => setClosing(true)}
            style={[styles.action, styles.primary]}
          >
            <Text style={styles.primaryText}>Fermer la caisse</Text>
          </Pressable>
        ) : null}
        <SignOutButton onPress={props.onSignOut} />
      </View>
    </View>
  );
}

/**
 * Makes sure a store is chosen before the tabs appear: the stored store, else the only active
 * store the user has, else the picker.
 */
export function StoreSelectGate({ children }: { children: ReactNode }) {
  const { activeStore, activeShift, accessibleStores, setActiveStore, reloadAccessibleStores } = usePos();
  const { currentUser, logout } = useAuth();
  const [loading, setLoading] = useState(activeStore === null);
  const [failed, setFailed] = useState(false);
  const isAdmin = currentUser?.role === "ADMIN";

  // A till whose shift is open in one store never works for another: its every sale would be refused.
  const select = (store: Store) => {
    if (storeLockedByShift(activeShift, store.id)) {
      Alert.alert(STORE_LOCKED_BY_SHIFT.title, STORE_LOCKED_BY_SHIFT.message);
      return;
    }
    setActiveStore(store);
    void registerFcmToken(isAdmin ? undefined : store.id);
  };

  const latest = useRef({ isAdmin, activeShift, select, reloadAccessibleStores });
  latest.current = { isAdmin, activeShift, select, reloadAccessibleStores };
  const askList = useCallback(() => {
    const { select: pick, reloadAccessibleStores: load } = latest.current;
    setLoading(true);
    setFailed(false);
    load()
      .then((stores) => {
        const only = stores.length === 1 ? stores[0] : null;
        if (only?.isActive === true && !storeLockedByShift(latest.current.activeShift, only.id)) pick(only);
      })
      .catch(() => setFailed(true))
      .finally(() => setLoading(false));
  }, []);
  // After a failed load the next step is the retry: the focus goes there.
  const retry = useRef<View>(null);
  // The failure and the end of the spinner may be drawn apart: the retry is there only after both.
  useEffect(() => {
    if (failed && !loading) focusElement(retry.current);
  }, [failed, loading]);
  const shown = useRef(false);
  const listAsked = useRef(false);
  useEffect(() => {
    const firstShow = !shown.current;
    shown.current = true;
    if (activeStore) {
      if (firstShow) void registerFcmToken(latest.current.isAdmin ? undefined : activeStore.id);
      return;
    }
    // The list is asked once. A store let go later, when the gate started with a restored store,
    // still needs it: otherwise the picker would claim the user has no store at all.
    if (listAsked.current) return;
    listAsked.current = true;
    askList();
  }, [activeStore, askList]);

  if (activeStore) return <>{children}</>;
  if (loading) {
    return (
      <View style={[styles.page, styles.centred]}>
        <ActivityIndicator accessibilityLabel="En cours" size="large" color={PALETTE.spinner} />
      </View>
    );
  }
  const signOut = () => void logout();
  const elsewhere = shiftOutsideStores(activeShift, accessibleStores);
  if (failed) {
    return (
      <View style={styles.page}>
        <View style={styles.empty}>
          <Text style={styles.emptyIcon}>⚠️</Text>
          <Text style={styles.emptyTitle}>{STORES_LOAD_ERROR}</Text>
          <Text style={[styles.secondary, styles.centredText]}>
            Vérifiez votre connexion, puis réessayez.
          </Text>
          <Pressable
            ref={retry}
            accessibilityRole="button"
            onPress={askList}
            style={[styles.action, styles.primary]}
          >
            <Text style={styles.primaryText}>Réessayer</Text>
          </Pressable>
          <SignOutButton onPress={signOut} />
        </View>
      </View>
    );
  }
  if (elsewhere) return <ShiftElsewhere shift={elsewhere} canClose={isAdmin} onSignOut={signOut} />;
  return <StoreSelectScreen stores={accessibleStores} onSelect={select} onSignOut={signOut} />;
}

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: PALETTE.background },
  centred: { alignItems: "center", justifyContent: "center" },
  head: {
    backgroundColor: PALETTE.card,
    alignItems: "center",
    paddingVertical: 24,
    paddingHorizontal: 20,
    gap: 6,
    borderBottomWidth: 1,
    borderBottomColor: PALETTE.border,
  },
  headTitle: { fontSize: 22, fontWeight: "700", color: PALETTE.text },
  secondary: { fontSize: 14, color: PALETTE.secondary },
  centredText: { textAlign: "center" },
  empty: { flex: 1, alignItems: "center", justifyContent: "center", gap: 8, padding: 24 },
  emptyIcon: { fontSize: 48 },
  emptyTitle: { fontSize: 18, fontWeight: "700", color: PALETTE.text },
  list: { padding: 16, gap: 12, maxWidth: 640, width: "100%", alignSelf: "center" },
  card: {
    flexDirection: "row",
    alignItems: "center",
    gap: 14,
    backgroundColor: PALETTE.card,
    borderRadius: 14,
    borderWidth: 1,
    borderColor: PALETTE.border,
    padding: 16,
  },
  inactive: { opacity: 0.5 },
  tile: {
    width: 44,
    height: 44,
    borderRadius: 10,
    backgroundColor: PALETTE.background,
    alignItems: "center",
    justifyContent: "center",
  },
  tileIcon: { fontSize: 22 },
  cardBody: { flex: 1, gap: 2 },
  name: { fontSize: 16, fontWeight: "700", color: PALETTE.text },
  arrow: { fontSize: 22, color: PALETTE.secondary },
  badge: { borderRadius: 8, paddingHorizontal: 8, paddingVertical: 3, backgroundColor: PALETTE.border },
  badgeText: { fontSize: 12, fontWeight: "600", color: PALETTE.secondary },
  action: {
    minWidth: 220,
    minHeight: 44,
    borderRadius: 10,
    borderWidth: 1,
    borderColor: PALETTE.border,
    backgroundColor: PALETTE.card,
    alignItems: "center",
    justifyContent: "center",
    paddingHorizontal: 16,
  },
  actionText: { fontSize: 15, fontWeight: "600", color: PALETTE.text },
  primary: { backgroundColor: PALETTE.spinner, borderColor: PALETTE.spinner, marginTop: 8 },
  primaryText: { fontSize: 15, fontWeight: "700", color: colors.onTint },
  footer: { alignItems: "center", padding: 16 },
  narrow: { maxWidth: 480 },
});
