import { type BottomTabScreenProps, createBottomTabNavigator } from "@react-navigation/bottom-tabs";
import { useEffect } from "react";
import { StyleSheet, Text, View } from "react-native";
import { useSafeAreaInsets } from "react-native-safe-area-context";
import { Icon, type IconTypes } from "@/components/Icon";
import { useAuth } from "@/context/AuthContext";
import { usePos } from "@/context/PosContext";
import { useDesktopOrderWatcher } from "@/hooks/useDesktopOrderWatcher";
import { useStoreHasTables } from "@/hooks/useStoreHasTables";
import { isOpenShift } from "@/models/shift";
import { colors } from "@/theme/colors";
import { typography } from "@/theme/typography";
import { focusElement } from "@/utils/focus";
import { lazyScreen } from "@/utils/lazyScreen";
import { usePendingOrdersCount } from "./pendingOrders";
import { inTabScene } from "./TabScene";
import {
  type DemoTabName,
  pendingBadgeText,
  posTabContent,
  TAB_LABELS,
  tablesTabContent,
  visibleTabs,
} from "./tabVisibility";
import type { DemoTabParamList } from "./types";

const ShiftOpenScreen = lazyScreen(() => import("@/screens/ShiftOpenScreen").then((m) => m.ShiftOpenScreen));
const TillScreen = lazyScreen(() => import("@/screens/TillScreen").then((m) => m.TillScreen));
const FeedNavigator = lazyScreen(() => import("./FeedNavigator").then((m) => m.FeedNavigator));
const OrdersScreen = lazyScreen(() => import("@/screens/orders/OrdersScreen").then((m) => m.OrdersScreen));
const TablesScreen = lazyScreen(() => import("@/screens/tables/TablesScreen").then((m) => m.TablesScreen));
const StockScreen = lazyScreen(() => import("@/screens/stock/StockScreen").then((m) => m.StockScreen));
const MoreScreen = lazyScreen(() => import("@/screens/MoreScreen").then((m) => m.MoreScreen));

const Tab = createBottomTabNavigator<DemoTabParamList>();

const noop = () => {};

/** "Caisse": the shift opening until this till holds an open shift, then the till. */
export function PosTabGate({ route, navigation }: BottomTabScreenProps<DemoTabParamList, "POSTab">) {
  const { activeShift } = usePos();
  if (posTabContent({ shiftOpen: isOpenShift(activeShift) }) === "shiftOpening") {
    return <ShiftOpenScreen onShiftOpened={noop} />;
  }
  return (
    <TillScreen
      targetOrderId={route.params?.targetOrderId}
      onTargetHandled={() => navigation?.setParams?.({ targetOrderId: undefined })}
    />
  );
}

/** "Tables": an administrator always reaches the tables; anyone else needs an open shift. */
export function TablesTabGate() {
  const { activeShift } = usePos();
  const { currentUser } = useAuth();
  const content = tablesTabContent({ role: currentUser?.role, shiftOpen: isOpenShift(activeShift) });
  if (content === "shiftOpening") return <ShiftOpenScreen onShiftOpened={noop} />;
  return <TablesScreen />;
}

export function PendingBadge({ count }: { count: number }) {
  const text = pendingBadgeText(count);
  if (!text) return null;
  return (
    <View style={styles.badge} accessibilityLabel={`${text} commandes en attente`}>
      <Text style={styles.badgeText}>{text}</Text>
    </View>
  );
}

function OrdersBadge() {
  return <PendingBadge count={usePendingOrdersCount()} />;
}

function TabImageIcon({
  icon,
  focused,
  withBadge,
}: {
  icon: IconTypes;
  focused: boolean;
  withBadge?: boolean;
}) {
  return (
    <View>
      <Icon icon={icon} size={26} color={focused ? colors.tint : colors.tintInactive} />
      {withBadge ? <OrdersBadge /> : null}
    </View>
  );
}

/**
 * The tab bar draws each icon twice, its focused and its unfocused look, and fades one into the
 * other: the reader is given one of them, so a tab is heard once (its badge, its glyph, its label).
 */
function onceForTheReader(focused: boolean, icon: React.ReactNode): React.ReactNode {
  return focused ? <View aria-hidden>{icon}</View> : icon;
}

function imageIcon(icon: IconTypes, withBadge?: boolean) {
  return ({ focused }: { focused: boolean }) =>
    onceForTheReader(focused, <TabImageIcon icon={icon} focused={focused} withBadge={withBadge} />);
}

function textIcon(glyph: string) {
  return ({ focused }: { focused: boolean }) =>
    onceForTheReader(focused, <Text style={[styles.textIcon, { opacity: focused ? 1 : 0.5 }]}>{glyph}</Text>);
}

const TAB_SCREENS: Record<
  DemoTabName,
  {
    // biome-ignore lint/suspicious/noExplicitAny: each tab's screen reads its own route's parameters
    component: React.ComponentType<any>;
    icon: (p: { focused: boolean }) => React.ReactNode;
  }
> = {
  MenuTab: { component: FeedNavigator, icon: imageIcon("home") },
  OrdersTab: { component: OrdersScreen, icon: imageIcon("car", true) },
  POSTab: { component: PosTabGate, icon: imageIcon("check") },
  TablesTab: { component: TablesTabGate, icon: textIcon("🎱") },
  StockTab: { component: StockScreen, icon: textIcon("📦") },
  MoreTab: { component: MoreScreen, icon: imageIcon("menu") },
};

/** Each tab's component inside its scene, made once so a redraw never remounts a tab. */
const TAB_SCENES = Object.fromEntries(
  Object.entries(TAB_SCREENS).map(([name, screen]) => [name, inTabScene(screen.component)]),
) as Record<DemoTabName, React.ComponentType<object>>;

/** The till's bottom tabs, each shown by role, feature switch, the store's tables and the shift. */
export function DemoNavigator() {
  const { currentUser, hasFeature } = useAuth();
  const { activeStore, activeShift } = usePos();
  const insets = useSafeAreaInsets();
  const billiardOn = hasFeature("billiard");
  const storeHasTables = useStoreHasTables(activeStore?.id, billiardOn);
  useDesktopOrderWatcher(currentUser?.role === "ADMIN" ? null : (activeStore?.id ?? null));
  const tabs = visibleTabs({
    role: currentUser?.role,
    hasFeature,
    storeHasTables,
    shiftOpen: isOpenShift(activeShift),
  });
  // Once the store is chosen the tabs replace the picker: the focus starts on the tab shown (where
  // the user picks the section), unless that screen has already put it on its own first field.
  // biome-ignore lint/correctness/useExhaustiveDependencies: only when the tabs first appear
  useEffect(() => {
    if (typeof document === "undefined") return;
    if (document.activeElement && document.activeElement !== document.body) return;
    focusElement(document.querySelector(`[data-testid="tab-${tabs[0]}"]`));
  }, []);

  return (
    <Tab.Navigator
      screenOptions={{
        headerShown: false,
        tabBarHideOnKeyboard: true,
        tabBarActiveTintColor: colors.tint,
        tabBarInactiveTintColor: colors.tintInactive,
        tabBarStyle: {
          height: insets.bottom + 70,
          backgroundColor: colors.background,
          borderTopWidth: 1,
          borderTopColor: colors.separator,
        },
        tabBarItemStyle: { paddingTop: 16 },
        tabBarLabelStyle: {
          fontSize: 12,
          lineHeight: 16,
          fontFamily: typography.primary.medium,
          color: colors.text,
        },
      }}
    >
      {tabs.map((name) => {
        const screen = TAB_SCREENS[name];
        const label = TAB_LABELS[name];
        return (
          <Tab.Screen
            key={name}
            name={name}
            component={TAB_SCENES[name]}
            options={{
              tabBarLabel: label,
              title: label,
              tabBarIcon: screen.icon,
              tabBarButtonTestID: `tab-${name}`,
              ...(name === "OrdersTab" ? { lazy: false } : {}),
            }}
          />
        );
      })}
    </Tab.Navigator>
  );
}

const styles = StyleSheet.create({
  badge: {
    position: "absolute",
    top: -4,
    right: -8,
    backgroundColor: colors.tint,
    borderRadius: 9,
    minWidth: 18,
    height: 18,
    paddingHorizontal: 4,
    alignItems: "center",
    justifyContent: "center",
  },
  badgeText: { color: colors.onTint, fontSize: 10, fontWeight: "700" },
  textIcon: { fontSize: 22 },
});
