/**
 * The order screens under test: the printer, the session, the till and the navigation stood in
 * for, and a back-end that answers at once what `server.answer` gives, and holds back the rest until
 * the test answers it. A test file takes the screens from here (imported on their own, they would
 * reach the real session), and calls `stubOrdersServer` and `unstubOrdersServer` around each test.
 */
import { act, render as renderBare } from "@testing-library/react";
import type { ReactElement } from "react";
import { expect, vi } from "vitest";
import { AlertHost } from "@/components/AlertHost";
import { ORDER_LIST_POLL_MS } from "@/models/orderList";
import type { Order } from "@/models/sale";
import { type HeldRequest, holdApi } from "@/test/heldApi";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { clear } from "@/utils/storage";
import { OrderDetailSheet as Sheet } from "./OrderDetailSheet";
import { OrdersScreen as Screen } from "./OrdersScreen";
import { ServerTestRoot } from "./testRoot";

const printed = vi.hoisted(() => ({ calls: [] as { reference: string; overrides: unknown }[] }));
vi.mock("@/services/printer/printService", () => ({
  printOrder: (order: { reference: string }, overrides: unknown) => {
    printed.calls.push({ reference: order.reference, overrides });
    return Promise.resolve();
  },
}));
const who = vi.hoisted(() => ({ role: "ADMIN", billiard: false, loyaltyAuto: false }));
vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({
    currentUser: { role: who.role },
    hasFeature: (k: string) => k === "billiard" && who.billiard,
  }),
}));
const STORES = [
  { id: "s1", name: "Port" },
  { id: "s2", name: "Gare" },
];
/** This till's shift and device (none unless the test opens them). */
const till = vi.hoisted(() => ({
  shift: null as { id: string; status: string } | null,
  device: null as { id: string; name: string } | null,
  setActiveShift(next: { id: string; status: string } | null) {
    till.shift = next;
  },
  setDevice(next: { id: string; name: string } | null) {
    till.device = next;
  },
}));
vi.mock("@/context/PosContext", () => ({
  usePos: () => ({
    activeShift: till.shift,
    device: till.device,
    setActiveShift: till.setActiveShift,
    setDevice: till.setDevice,
    activeStore: STORES[0],
    accessibleStores: STORES,
    loadAccessibleStores: () => Promise.resolve(STORES),
  }),
}));
vi.mock("@/context/PymContext", () => ({
  usePym: () => ({ config: { loyaltyAutoEnabled: who.loyaltyAuto, rewardThreshold: 10 } }),
}));
vi.mock("@react-navigation/native", () => ({
  useNavigation: () => ({ navigate: () => {}, setParams: () => {} }),
}));

export { printed, till, who };
// (Re-exported as values: the stand-ins above are in place before the screens are read.)
export const OrdersScreen = Screen;
export const OrderDetailSheet = Sheet;

/** The requests sent, and `answer`: an answer given at once for a request, or undefined to hold it back. */
export const server = {
  requests: [] as HeldRequest[],
  answer: null as ((method: string, path: string, arg: unknown) => unknown) | null,
};

export function stubOrdersServer() {
  clear();
  printed.calls = [];
  server.answer = null;
  who.role = "ADMIN";
  who.billiard = false;
  who.loyaltyAuto = false;
  till.shift = null;
  till.device = null;
  server.requests = holdApi((method, path, arg) => server.answer?.(method, path, arg));
  if (getCurrent()) dismissAlert();
}

export function unstubOrdersServer() {
  vi.useRealTimers();
  vi.restoreAllMocks();
}

/** An order of the list: one line of 12 000 Ar, unpaid, pending. */
export function order(id: string, more: Partial<Order> = {}): Order {
  return {
    id,
    reference: `CMD-${id}`,
    type: "ON_SITE",
    paymentStatus: "UNPAID",
    customerName: "Client",
    customerPhone: "-",
    total: 12000,
    items: [{ id: `${id}-l1`, name: "Complète", price: 12000, quantity: 1, options: [], subtotal: 12000 }],
    status: "PENDING",
    createdAt: new Date().toISOString(),
    ...more,
  };
}

/** Renders inside the session's store, as the signed-in tree does. */
export function render(ui: ReactElement) {
  const view = renderBare(<ServerTestRoot>{ui}</ServerTestRoot>);
  return {
    ...view,
    rerender: (next: ReactElement) => view.rerender(<ServerTestRoot>{next}</ServerTestRoot>),
  };
}

/** The order's sheet on its own, with the alerts: what it tells its list, and its closing. */
export function renderSheet(o: Order) {
  const updates: Order[] = [];
  const closed = vi.fn();
  const view = render(
    <>
      <Sheet order={o} onClose={closed} onUpdated={(u) => updates.push(u)} />
      <AlertHost />
    </>,
  );
  return { updates, closed, view };
}

/** The store sends a press's request in a later task. */
export const nextTask = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

export const ordersCalls = () => server.requests.filter((r) => r.method === "get" && r.path === "/orders");
export const lastOrders = () => ordersCalls()[ordersCalls().length - 1];
export const patches = () => server.requests.filter((r) => r.method === "patch");
export const answerDevices = () => {
  for (const r of server.requests.filter((q) => q.path === "/devices")) r.resolve([]);
};

export const pressAlertButton = async (text: string) => {
  const button = getCurrent()?.buttons?.find((b) => b.text === text);
  expect(button, `alert button ${text}`).toBeTruthy();
  await act(async () => dismissAlert(button));
};

// The poll timer runs on fake time and moves only when the test says so; every request is sent at
// once on the press or tick that asks for it.
export const pollOnFakeTime = () => vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
export const tickPoll = () => act(() => vi.advanceTimersByTime(ORDER_LIST_POLL_MS));
