/**
 * The till under test: the printer, the session and its settings stood in for, the store
 * Analakely's menu, and a back-end answering through `server.route`. A test file takes the till's
 * screens from here (imported on their own, they would reach the real session), and calls
 * `stubPosServer` and `unstubPosServer` around each test.
 */
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { Pressable, Text } from "react-native";
import { vi } from "vitest";
import { AlertHost } from "@/components/AlertHost";
import { PosProvider as Provider, usePos } from "@/context/PosContext";
import type { Category, MenuItem, ModifierGroup } from "@/models/catalogue";
import { callsTo, ok, type Route, routeApi } from "@/test/apiRoutes";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { clear } from "@/utils/storage";
import { ServerTestRoot } from "../orders/testRoot";
import { POSScreen as Screen } from "./POSScreen";
import { seedOpenTill } from "./tillFixtures";

const printed = vi.hoisted(() => ({
  calls: [] as { reference: string; overrides: unknown }[],
  /** What the printer does on a call (a failure it knows at once raises its alert). */
  onPrint: null as (() => void) | null,
}));
/** The references printed, in order. */
const printedReferences = vi.hoisted(() => [] as string[]);
const printedItems = vi.hoisted(() => [] as string[][]);
const printedNotes = vi.hoisted(() => [] as (string | undefined)[]);
vi.mock("@/services/printer/printService", () => ({
  printOrder: (
    order: { reference: string; notes?: string; items?: { name: string }[] },
    overrides: unknown,
  ) => {
    printed.calls.push({ reference: order.reference, overrides });
    printedReferences.push(order.reference);
    printed.onPrint?.();
    printedItems.push((order.items ?? []).map((item) => item.name));
    printedNotes.push(order.notes);
    return Promise.resolve();
  },
}));
const session = vi.hoisted(() => ({ loyaltyAutoEnabled: false, loyaltyOn: true }));
vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({
    currentUser: { role: "STAFF" },
    hasFeature: (key: string) => key === "loyalty" && session.loyaltyOn,
  }),
}));
vi.mock("@/context/PymContext", () => ({
  usePym: () => ({
    config: {
      defaultStoreId: "s-default",
      loyaltyAutoEnabled: session.loyaltyAutoEnabled,
      rewardThreshold: 10,
    },
  }),
}));

export { printed, printedItems, printedNotes, printedReferences, session };
// (Re-exported as values: the stand-ins above are in place before the screens are read.)
export const PosProvider = Provider;
export const POSScreen = Screen;

export const galette: ModifierGroup = {
  id: "g-pate",
  name: "Galette",
  required: true,
  multiSelect: false,
  maxPerOption: null,
  options: [
    {
      id: "o-fro",
      name: "Froment",
      priceAdjustment: 0,
      imageUrl: null,
      availableForDelivery: true,
      isAvailable: true,
      sortOrder: 0,
    },
    {
      id: "o-sar",
      name: "Sarrasin",
      priceAdjustment: 500,
      imageUrl: null,
      availableForDelivery: true,
      isAvailable: true,
      sortOrder: 1,
    },
  ],
};
export const item = (id: string, name: string, price: number, more: Partial<MenuItem> = {}): MenuItem => ({
  id,
  name,
  price,
  packagingPrice: 500,
  isAvailable: true,
  ...more,
});
export const MENU: Category[] = [
  {
    id: "c-sal",
    name: "Crêpes salées",
    sortOrder: 10,
    isVisible: true,
    items: [
      item("i-comp", "Complète", 12000, { modifiers: [{ sortOrder: 0, modifierGroup: galette }] }),
      item("i-fro", "Fromage", 9000),
    ],
  },
  {
    id: "c-boi",
    name: "Boissons",
    sortOrder: 30,
    isVisible: true,
    items: [item("i-coca", "Coca 33 cl", 3000, { packagingPrice: 0 })],
  },
  {
    id: "c-noel",
    name: "Menu de Noël",
    sortOrder: 40,
    isVisible: false,
    items: [item("i-noel", "Crêpe de Noël", 15000)],
  },
];
export const ORDER = { id: "ord1", reference: "CMD-0042", total: 0, items: [] };

/** The requests sent, and the route answering them (the default one unless the test sets another). */
export const server = {
  requests: [] as { method: string; path: string; arg: unknown }[],
  route: (() => ok(null)) as Route,
};

/** The route a test starts with: the menu, the open shift, and any sale recorded as ORDER. */
export const baseRoute: Route = (method, path) => {
  if (path === "/stores/s1/menu") return ok(MENU);
  if (path === "/shifts/active") return ok({ id: "sh1", status: "OPEN", openingCash: 0, openedAt: "x" });
  if (method === "post" && path === "/orders") return ok(ORDER);
  // An answer lost in these tests reached nothing: its key reads back as never seen.
  if (method === "get" && path.startsWith("/intents/")) return ok({ state: "unseen" });
  return ok(null);
};

export function stubPosServer() {
  clear();
  printed.calls = [];
  printed.onPrint = null;
  printedReferences.length = 0;
  printedItems.length = 0;
  printedNotes.length = 0;
  session.loyaltyAutoEnabled = false;
  session.loyaltyOn = true;
  seedOpenTill();
  server.route = baseRoute;
  server.requests = routeApi((method, path, arg) => server.route(method, path, arg)).requests;
  if (getCurrent()) dismissAlert();
}

export function unstubPosServer() {
  vi.restoreAllMocks();
}

function StoreSwitch() {
  const { setActiveStore } = usePos();
  return (
    <Pressable onPress={() => setActiveStore({ id: "s2", name: "Ivandry", isActive: true })}>
      <Text>changer de magasin</Text>
    </Pressable>
  );
}

/** The till alone with its alerts, opened on the order `targetOrderId` when given (as a route does). */
export function till(targetOrderId?: string) {
  return (
    <ServerTestRoot>
      <Provider>
        <Screen targetOrderId={targetOrderId} />
        <AlertHost />
      </Provider>
    </ServerTestRoot>
  );
}

export async function renderTill() {
  render(
    <ServerTestRoot>
      <Provider>
        <Screen />
        <StoreSwitch />
        <AlertHost />
      </Provider>
    </ServerTestRoot>,
  );
  await screen.findByText("Complète");
}

/** Testing Library reads text with its blanks collapsed: match amounts the same way. */
export const norm = (text: string) => text.replace(/\s+/g, " ");
export const tap = (text: string) =>
  act(async () => fireEvent.click(screen.getByText(text, { exact: true })));
export const cartBar = () => within(screen.getByTestId("cart-bar"));
export const orderPosts = () => callsTo("post", "/orders");

/** A paid sale of one "Fromage" with a phone, automatic loyalty on: the sheet's loyalty step. */
export async function sellToLoyaltyStep() {
  await renderTill();
  await tap("Fromage");
  await act(async () => fireEvent.click(screen.getByTestId("cart-checkout")));
  fireEvent.change(screen.getByLabelText("Téléphone client"), { target: { value: "034 11 222 33" } });
  await act(async () => fireEvent.click(screen.getByTestId("checkout-submit")));
  return within(await screen.findByTestId("loyalty-step"));
}

export async function pickComplete(option: string) {
  await tap("Complète");
  const picker = within(screen.getByTestId("modifier-picker"));
  await act(async () => fireEvent.click(picker.getByText(option)));
  await act(async () => fireEvent.click(screen.getByTestId("picker-add")));
}
