import { useState } from "react";
import { Pressable, ScrollView, StyleSheet, Text, View } from "react-native";
import { useSafeAreaInsets } from "react-native-safe-area-context";
import { Dialog } from "@/components/Dialog";
import { useAuth } from "@/context/AuthContext";
import { type MoreTile, visibleMoreTiles } from "@/navigators/tabVisibility";
import { colors } from "@/theme/colors";
import { lazyScreen } from "@/utils/lazyScreen";

const ProfileScreen = lazyScreen(() => import("@/screens/ProfileScreen").then((m) => m.ProfileScreen));
const SettingsScreen = lazyScreen(() =>
  import("@/screens/settings/SettingsScreen").then((m) => m.SettingsScreen),
);

const DashboardScreen = lazyScreen(() => import("@/screens/DashboardScreen").then((m) => m.DashboardScreen));
const ShiftHistoryScreen = lazyScreen(() =>
  import("@/screens/shifts/ShiftHistoryScreen").then((m) => m.ShiftHistoryScreen),
);
const LoyaltyScreen = lazyScreen(() =>
  import("@/screens/loyalty/LoyaltyScreen").then((m) => m.LoyaltyScreen),
);
const NotificationScreen = lazyScreen(() =>
  import("@/screens/NotificationScreen").then((m) => m.NotificationScreen),
);

function TileScreen({ tile, onClose }: { tile: MoreTile; onClose: () => void }) {
  if (tile.id === "profile") return <ProfileScreen />;
  if (tile.id === "settings") return <SettingsScreen />;
  if (tile.id === "dashboard") return <DashboardScreen />;
  if (tile.id === "shifts") return <ShiftHistoryScreen onBack={onClose} />;
  if (tile.id === "loyalty") return <LoyaltyScreen />;
  return <NotificationScreen />;
}

/** The "Plus" tab: tiles that each open their screen in a sheet covering the whole window. */
export function MoreScreen() {
  const { currentUser, hasFeature } = useAuth();
  const insets = useSafeAreaInsets();
  const [openTile, setOpenTile] = useState<MoreTile | null>(null);
  const tiles = visibleMoreTiles({ role: currentUser?.role, hasFeature });
  const close = () => setOpenTile(null);

  return (
    <View style={[styles.page, { paddingTop: insets.top + 16, paddingBottom: insets.bottom + 8 }]}>
      <Text accessibilityRole="header" style={styles.title}>
        Plus
      </Text>
      <ScrollView showsVerticalScrollIndicator={false} contentContainerStyle={styles.list}>
        {tiles.map((tile) => (
          <Pressable
            key={tile.id}
            accessibilityRole="button"
            testID={`more-tile-${tile.id}`}
            onPress={() => setOpenTile(tile)}
            style={({ pressed }) => [styles.tile, { borderLeftColor: tile.color }, pressed && styles.pressed]}
          >
            <Text style={styles.icon}>{tile.icon}</Text>
            <Text style={styles.label}>{tile.label}</Text>
            <Text style={styles.arrow}>›</Text>
          </Pressable>
        ))}
      </ScrollView>
      <Dialog visible={openTile !== null} animationType="slide" onRequestClose={close}>
        {openTile ? (
          <View style={styles.sheet}>
            <View style={styles.sheetHeader}>
              <Text
                accessibilityRole="header"
                style={styles.sheetTitle}
              >{`${openTile.icon} ${openTile.label}`}</Text>
              <Pressable accessibilityRole="button" accessibilityLabel="Fermer" onPress={close} hitSlop={10}>
                <Text style={styles.sheetClose}>✕</Text>
              </Pressable>
            </View>
            <View style={styles.sheetBody}>
              <TileScreen tile={openTile} onClose={close} />
            </View>
          </View>
        ) : null}
      </Dialog>
    </View>
  );
}

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: colors.page },
  title: { fontSize: 24, fontWeight: "700", color: colors.heading, marginHorizontal: 20, marginBottom: 20 },
  list: { paddingHorizontal: 16, gap: 10 },
  tile: {
    flexDirection: "row",
    alignItems: "center",
    gap: 14,
    backgroundColor: colors.card,
    borderRadius: 14,
    padding: 18,
    borderLeftWidth: 4,
    shadowColor: colors.palette.black,
    shadowOpacity: 0.05,
    shadowRadius: 4,
    shadowOffset: { width: 0, height: 1 },
  },
  pressed: { opacity: 0.75 },
  icon: { fontSize: 24, width: 32, textAlign: "center" },
  label: { flex: 1, fontSize: 16, fontWeight: "600", color: colors.palette.gray800 },
  arrow: { fontSize: 22, color: colors.faint, fontWeight: "300" },
  sheet: { flex: 1, backgroundColor: colors.card },
  sheetHeader: {
    flexDirection: "row",
    alignItems: "center",
    justifyContent: "space-between",
    backgroundColor: colors.card,
    borderBottomWidth: 1,
    borderBottomColor: colors.line,
    paddingHorizontal: 20,
    paddingVertical: 16,
  },
  sheetTitle: { fontSize: 18, fontWeight: "700", color: colors.heading },
  sheetClose: { fontSize: 18, color: colors.muted },
  sheetBody: { flex: 1 },
});
