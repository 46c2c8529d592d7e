import { describe, expect, it } from "vitest";
import { FEATURE_KEYS, type FeatureKey, type UserRole } from "@/models/auth";
import {
  type DemoTabName,
  type GateInput,
  type MoreTileId,
  pendingBadgeText,
  posTabContent,
  tablesTabContent,
  visibleMoreTiles,
  visibleTabs,
} from "./tabVisibility";

const allOn = () => true;
const allOff = () => false;
const only =
  (...keys: FeatureKey[]) =>
  (key: FeatureKey) =>
    keys.includes(key);
const allBut =
  (...keys: FeatureKey[]) =>
  (key: FeatureKey) =>
    !keys.includes(key);

type Row = [
  string,
  UserRole,
  (key: FeatureKey) => boolean,
  boolean, // store has tables
  boolean, // shift open
  DemoTabName[],
  MoreTileId[],
  "shiftOpening" | "till",
  "shiftOpening" | "tables",
];

const everyTile: MoreTileId[] = ["dashboard", "shifts", "loyalty", "notifs", "profile", "settings"];
const staffTiles: MoreTileId[] = ["loyalty", "notifs", "profile", "settings"];

const rows: Row[] = [
  [
    "admin, every switch, tables, no shift",
    "ADMIN",
    allOn,
    true,
    false,
    ["MenuTab", "OrdersTab", "POSTab", "TablesTab", "StockTab", "MoreTab"],
    everyTile,
    "shiftOpening",
    "tables",
  ],
  [
    "admin, every switch, store without tables",
    "ADMIN",
    allOn,
    false,
    true,
    ["MenuTab", "OrdersTab", "POSTab", "StockTab", "MoreTab"],
    everyTile,
    "till",
    "tables",
  ],
  [
    "admin, every switch off",
    "ADMIN",
    allOff,
    true,
    false,
    ["MenuTab", "MoreTab"],
    ["notifs", "profile", "settings"],
    "shiftOpening",
    "tables",
  ],
  [
    "staff, every switch, tables, no shift",
    "STAFF",
    allOn,
    true,
    false,
    ["OrdersTab", "POSTab", "TablesTab", "StockTab", "MoreTab"],
    staffTiles,
    "shiftOpening",
    "shiftOpening",
  ],
  [
    "staff, every switch, tables, shift open",
    "STAFF",
    allOn,
    true,
    true,
    ["OrdersTab", "POSTab", "TablesTab", "StockTab", "MoreTab"],
    staffTiles,
    "till",
    "tables",
  ],
  [
    "staff, every switch off",
    "STAFF",
    allOff,
    true,
    true,
    ["MoreTab"],
    ["notifs", "profile", "settings"],
    "till",
    "tables",
  ],
  [
    "staff, billiard off although the store has tables",
    "STAFF",
    allBut("billiard"),
    true,
    true,
    ["OrdersTab", "POSTab", "StockTab", "MoreTab"],
    staffTiles,
    "till",
    "tables",
  ],
  [
    "staff, store without tables",
    "STAFF",
    allOn,
    false,
    false,
    ["OrdersTab", "POSTab", "StockTab", "MoreTab"],
    staffTiles,
    "shiftOpening",
    "shiftOpening",
  ],
  [
    "staff, only the till",
    "STAFF",
    only("pos"),
    false,
    false,
    ["POSTab", "MoreTab"],
    ["notifs", "profile", "settings"],
    "shiftOpening",
    "shiftOpening",
  ],
  [
    "admin, dashboard and shifts off",
    "ADMIN",
    allBut("dashboard", "shifts"),
    false,
    false,
    ["MenuTab", "OrdersTab", "POSTab", "StockTab", "MoreTab"],
    staffTiles,
    "shiftOpening",
    "tables",
  ],
  [
    "admin, only dashboard and shifts",
    "ADMIN",
    only("dashboard", "shifts"),
    true,
    false,
    ["MenuTab", "MoreTab"],
    ["dashboard", "shifts", "notifs", "profile", "settings"],
    "shiftOpening",
    "tables",
  ],
  [
    "staff, dashboard and shifts on stay hidden",
    "STAFF",
    only("dashboard", "shifts", "loyalty"),
    false,
    false,
    ["MoreTab"],
    staffTiles,
    "shiftOpening",
    "shiftOpening",
  ],
];

describe("tab and tile gates", () => {
  it.each(rows)("%s", (_name, role, hasFeature, storeHasTables, shiftOpen, tabs, tiles, pos, tables) => {
    const input: GateInput = { role, hasFeature, storeHasTables, shiftOpen };
    expect(visibleTabs(input)).toEqual(tabs);
    expect(visibleMoreTiles(input).map((tile) => tile.id)).toEqual(tiles);
    expect(posTabContent(input)).toBe(pos);
    expect(tablesTabContent(input)).toBe(tables);
  });

  it("gives the tables tab only for the billiard switch, never for another one", () => {
    for (const key of FEATURE_KEYS) {
      const input: GateInput = {
        role: "STAFF",
        hasFeature: only(key),
        storeHasTables: true,
        shiftOpen: true,
      };
      expect(visibleTabs(input).includes("TablesTab")).toBe(key === "billiard");
    }
  });

  it.each([
    [0, null],
    [-3, null],
    [7, "7"],
    [99, "99"],
    [100, "99+"],
  ])("badge for %d pending orders", (count, text) => {
    expect(pendingBadgeText(count)).toBe(text);
  });
});
