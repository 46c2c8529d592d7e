/**
 * Which tabs and "Plus" tiles a user is given, and what the shift-gated tabs show. Pure functions of
 * the role, the feature switches, whether the active store has tables and whether a shift is open.
 */
import type { FeatureKey, UserRole } from "@/models/auth";
import { colors } from "@/theme/colors";

export type DemoTabName = "MenuTab" | "OrdersTab" | "POSTab" | "TablesTab" | "StockTab" | "MoreTab";

export type MoreTileId = "dashboard" | "shifts" | "loyalty" | "notifs" | "profile" | "settings";

export interface GateInput {
  role: UserRole | null | undefined;
  hasFeature: (key: FeatureKey) => boolean;
  /** The tables probe found at least one table in the active store. */
  storeHasTables: boolean;
  /** The till context holds a shift whose status is "OPEN". */
  shiftOpen: boolean;
}

export interface TabDefinition {
  name: DemoTabName;
  label: string;
  shown: (input: GateInput) => boolean;
}

const isAdmin = (input: GateInput) => input.role === "ADMIN";

/** The tab routes in their order; a hidden tab is absent. */
export const DEMO_TABS: readonly TabDefinition[] = [
  { name: "MenuTab", label: "Menu", shown: isAdmin },
  { name: "OrdersTab", label: "Commandes", shown: (i) => i.hasFeature("orders") },
  { name: "POSTab", label: "Caisse", shown: (i) => i.hasFeature("pos") },
  { name: "TablesTab", label: "Tables", shown: (i) => i.hasFeature("billiard") && i.storeHasTables },
  { name: "StockTab", label: "Stock", shown: (i) => i.hasFeature("stock") },
  { name: "MoreTab", label: "Plus", shown: () => true },
];

/** Each tab's label, as its bar item and its title show it. */
export const TAB_LABELS = Object.fromEntries(DEMO_TABS.map((tab) => [tab.name, tab.label])) as Record<
  DemoTabName,
  string
>;

export interface MoreTile {
  id: MoreTileId;
  icon: string;
  label: string;
  color: string;
  adminOnly?: boolean;
  feature?: FeatureKey;
}

/** The tiles of the "Plus" sheet, in their order. */
export const MORE_TILES: readonly MoreTile[] = [
  {
    id: "dashboard",
    icon: "📊",
    label: "Dashboard",
    color: colors.palette.violet600,
    adminOnly: true,
    feature: "dashboard",
  },
  {
    id: "shifts",
    icon: "📅",
    label: "Périodes de travail",
    color: colors.palette.blue600,
    adminOnly: true,
    feature: "shifts",
  },
  { id: "loyalty", icon: "🃏", label: "Fidélité", color: colors.palette.cyan600, feature: "loyalty" },
  { id: "notifs", icon: "🔔", label: "Notifications", color: colors.palette.amber600 },
  { id: "profile", icon: "👤", label: "Profil", color: colors.palette.green600 },
  { id: "settings", icon: "⚙️", label: "Paramètres", color: colors.palette.gray500 },
];

export function visibleTabs(input: GateInput): DemoTabName[] {
  return DEMO_TABS.filter((tab) => tab.shown(input)).map((tab) => tab.name);
}

export function visibleMoreTiles(input: Pick<GateInput, "role" | "hasFeature">): MoreTile[] {
  return MORE_TILES.filter(
    (tile) =>
      (!tile.adminOnly || input.role === "ADMIN") && (!tile.feature || input.hasFeature(tile.feature)),
  );
}

/** "Caisse" shows the shift opening until a shift is open. */
export function posTabContent(input: Pick<GateInput, "shiftOpen">): "shiftOpening" | "till" {
  return input.shiftOpen ? "till" : "shiftOpening";
}

/** "Tables" needs an open shift, except for an administrator. */
export function tablesTabContent(input: Pick<GateInput, "role" | "shiftOpen">): "shiftOpening" | "tables" {
  return input.role === "ADMIN" || input.shiftOpen ? "tables" : "shiftOpening";
}

/** The number drawn on the orders tab: nothing at 0, "99+" above 99. */
export function pendingBadgeText(count: number): string | null {
  if (!Number.isFinite(count) || count <= 0) return null;
  return count > 99 ? "99+" : String(Math.floor(count));
}
