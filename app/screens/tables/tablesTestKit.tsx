/**
 * The tables screen under test: the session, the till, the navigation and the voice stood in for,
 * and a back-end whose lists the test sets and whose answers it gives when it says so. A test file
 * draws the screen through `draw` (imported on its own, the screen would reach the real session),
 * and calls `stubTablesServer` and `unstubTablesServer` around each test.
 */
import { fireEvent, render, screen, within } from "@testing-library/react";
import { expect, vi } from "vitest";
import { AlertHost } from "@/components/AlertHost";
import type { QueueEntry, Reservation, Table, TableSession } from "@/models/tables";
import { SessionQueries } from "@/queries/core";
import { refused } from "@/test/apiRoutes";
import { type HeldRequest, holdApi, replying } from "@/test/heldApi";
import { TestSafeArea } from "@/test/TestSafeArea";
import { dismissAlert, getCurrent } from "@/utils/Alert";
import { TablesScreen } from "./TablesScreen";

const who = vi.hoisted(() => ({
  role: "STAFF",
  features: { orders: true, pos: true, billiard: true } as Record<string, boolean>,
  store: { id: "s1", name: "Port" },
  /** Whether the tables tab is the one shown. */
  focused: true,
}));
vi.mock("@/context/AuthContext", () => ({
  useAuth: () => ({ currentUser: { role: who.role }, hasFeature: (k: string) => who.features[k] !== false }),
}));
const till = vi.hoisted(() => ({ setActiveShift: vi.fn(), setDevice: vi.fn() }));
vi.mock("@/context/PosContext", () => ({
  usePos: () => ({
    activeStore: who.store,
    activeShift: { id: "shf_1", status: "OPEN" },
    device: { id: "dev_1", name: "Caisse" },
    setActiveShift: till.setActiveShift,
    setDevice: till.setDevice,
  }),
}));
vi.mock("@/screens/ShiftOpenScreen", () => ({ ShiftOpenScreen: () => "Ouverture de caisse" }));
const navigate = vi.hoisted(() => vi.fn());
vi.mock("@react-navigation/native", () => ({
  useNavigation: () => ({ navigate }),
  useIsFocused: () => who.focused,
}));
const spoken = vi.hoisted(() => [] as string[]);
vi.mock("@/utils/announcements", () => ({
  speak: (text: string) => {
    spoken.push(text);
    return Promise.resolve();
  },
  startAnnouncementText: (t: string, c?: string) => `start ${t}${c ? ` ${c}` : ""}`,
  reminderAnnouncementText: (t: string) => `reminder ${t}`,
  endAnnouncementText: (t: string) => `end ${t}`,
}));

export { navigate, spoken, till, who };

const MIN = 60_000;
export const ago = (minutes: number) => new Date(Date.now() - minutes * MIN).toISOString();

/** What a route gives for a request that fails with "Base indisponible". */
export const FAILS = replying(refused("Base indisponible", 500));

/**
 * The back-end as the test sets it: the lists it answers with, and `route`, which answers a request
 * at once when it returns something (FAILS: a failure), otherwise leaves it waiting for the test.
 * Every request sent is in `requests`.
 */
export const server = {
  requests: [] as HeldRequest[],
  route: (() => undefined) as (method: string, path: string, arg: unknown) => unknown,
  tables: [] as Table[],
  queue: [] as QueueEntry[],
  reservations: [] as Reservation[],
  openOrders: [] as { id: string; reference: string; customerName: string; total: number }[],
};

export function stubTablesServer() {
  spoken.length = 0;
  navigate.mockReset();
  till.setActiveShift.mockReset();
  till.setDevice.mockReset();
  who.role = "STAFF";
  who.features = { orders: true, pos: true, billiard: true };
  who.store = { id: "s1", name: "Port" };
  who.focused = true;
  server.tables = [];
  server.queue = [];
  server.reservations = [];
  server.openOrders = [];
  server.route = (method, path) => {
    if (method === "get" && path === "/tables/open-orders") return server.openOrders;
    if (method === "get" && path === "/tables") return server.tables;
    if (method === "get" && path === "/tables/queue") return server.queue;
    if (method === "get" && path === "/tables/reservations") return server.reservations;
    return undefined;
  };
  server.requests = holdApi((method, path, arg) => server.route(method, path, arg));
  if (getCurrent()) dismissAlert();
}

export function unstubTablesServer() {
  vi.useRealTimers();
  vi.restoreAllMocks();
}

export function shown() {
  return (
    <SessionQueries session="test">
      <TestSafeArea>
        <TablesScreen />
        <AlertHost />
      </TestSafeArea>
    </SessionQueries>
  );
}
export function draw() {
  return render(shown());
}

export const posts = (path: string) => server.requests.filter((r) => r.method === "post" && r.path === path);
export const alertBox = () => screen.getByRole("alert");
export async function pressInAlert(title: string, button: string) {
  const box = await screen.findByRole("alert");
  expect(within(box).getByText(title)).toBeTruthy();
  fireEvent.click(within(box).getByText(button));
}

/** A table whose session, for Rivo, started `minutesAgo` for an hour. */
export function running(
  id: string,
  name: string,
  minutesAgo: number,
  extra: Partial<TableSession> = {},
): Table {
  return {
    id,
    name,
    tiers: [],
    sessions: [
      {
        id: `tss_${id}`,
        status: "RUNNING",
        startedAt: ago(minutesAgo),
        expectedDurationMinutes: 60,
        orderId: `ord_${id}`,
        order: { customerName: "Rivo" },
        ...extra,
      },
    ],
  };
}
