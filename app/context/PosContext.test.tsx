import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SessionQueries, useSessionClient } from "@/queries/core";
import { offline, ok, type Reply, type Route, routeApi } from "@/test/apiRoutes";
import { clear, loadString, StorageKeys, saveString } from "@/utils/storage";
import { logout } from "./AuthContext";
import { PosProvider, usePos } from "./PosContext";

let requests: { method: string; path: string; arg: unknown }[] = [];
let route: Route;

const openShift = { id: "sh1", status: "OPEN", openingCash: 1000, openedAt: "2026-12-16T08:00:00Z" };
const store = { id: "s1", name: "Analakely", isActive: true };
const device = { id: "d1", name: "Caisse iOS" };

beforeEach(() => {
  clear();
  route = () => ok(null);
  requests = routeApi((method, path, arg) => route(method, path, arg)).requests;
});
afterEach(() => vi.restoreAllMocks());

const wrapper = ({ children }: { children: ReactNode }) => (
  <SessionQueries session="test">
    <PosProvider>{children}</PosProvider>
  </SessionQueries>
);
const start = () => renderHook(() => usePos(), { wrapper });

/** A till context that takes the device, the store and the open shift, then goes away. */
function holdTillThenClose() {
  const view = start();
  act(() => {
    view.result.current.setDevice(device);
    view.result.current.setActiveStore(store);
    view.result.current.setActiveShift(openShift as never);
  });
  view.unmount();
}

describe("till context", () => {
  it("hands its readers the same value until something in it changes", async () => {
    const view = start();
    await waitFor(() => expect(loadString(StorageKeys.posActiveShift)).toBe(""));
    const before = view.result.current;
    view.rerender();
    expect(view.result.current).toBe(before);
    act(() => view.result.current.setActiveStore(store));
    expect(view.result.current).not.toBe(before);
    expect(view.result.current.setActiveStore).toBe(before.setActiveStore);
  });

  it("lands the active shift and the stores it loads in the session's store, under their keys", async () => {
    saveString(StorageKeys.posDevice, JSON.stringify(device));
    route = (_method, path) => {
      if (path === "/shifts/active") return ok(openShift);
      if (path === "/stores/me") return ok([store]);
      return ok(null);
    };
    const view = renderHook(() => ({ pos: usePos(), client: useSessionClient().queryClient }), { wrapper });
    await waitFor(() => expect(view.result.current.pos.activeShift?.id).toBe(openShift.id));
    await act(async () => {
      await view.result.current.pos.reloadAccessibleStores();
    });
    const { client } = view.result.current;
    expect(client.getQueryData(["shifts", "active", device.id])).toMatchObject({ id: openShift.id });
    expect(client.getQueryData(["stores", "mine"])).toEqual(view.result.current.pos.accessibleStores);
    // The shift closed or let go leaves the store too: nothing adopts it again.
    act(() => view.result.current.pos.setActiveShift(null));
    expect(client.getQueryData(["shifts", "active", device.id])).toBeNull();
  });

  it("registers a new machine once with a stored web key and keeps the device", async () => {
    route = (method, path) => (method === "post" && path === "/devices/register" ? ok(device) : ok(null));
    const first = start();
    let registered: unknown;
    await act(async () => {
      registered = await first.result.current.initDevice("s1");
    });
    expect(registered).toEqual(device);
    const registrations = requests.filter((r) => r.path === "/devices/register");
    expect(registrations).toHaveLength(1);
    const body = registrations[0].arg as Record<string, string>;
    expect(Object.keys(body)).toEqual(["deviceKey", "storeId", "name"]);
    expect(body.deviceKey).toMatch(/^web-\d+-[0-9a-z]+$/);
    expect(body).toMatchObject({ storeId: "s1", name: "Caisse iOS" });
    expect(loadString(StorageKeys.posDeviceKey)).toBe(body.deviceKey);
    expect(first.result.current.isDeviceReady).toBe(true);
    first.unmount();

    const second = start();
    expect(second.result.current.device).toEqual(device);
    await act(async () => {
      await second.result.current.initDevice("s2");
    });
    const keys = requests
      .filter((r) => r.path === "/devices/register")
      .map((r) => (r.arg as { deviceKey: string }).deviceKey);
    expect(new Set(keys).size).toBe(1);
  });

  it("keeps device, store and open shift across a restart when the back-end confirms the shift", async () => {
    route = () => ok(openShift);
    holdTillThenClose();
    requests.length = 0;

    const second = start();
    expect(second.result.current).toMatchObject({ device, activeStore: store, activeShift: openShift });
    await waitFor(() => expect(requests).toHaveLength(1));
    expect(requests[0]).toMatchObject({ path: "/shifts/active", arg: { deviceId: "d1" } });
    expect(second.result.current.activeShift).toEqual(openShift);
  });

  it("keeps the device, its key and the shift through a logout and lets the store go", async () => {
    route = () => ok(openShift);
    saveString(StorageKeys.posDeviceKey, "web-1-abc");
    saveString(StorageKeys.refreshToken, "r1");
    holdTillThenClose();
    route = () => ok({});
    await logout();
    expect(requests.some((r) => r.path === "/auth/logout")).toBe(true);

    route = () => ok(openShift);
    const second = start();
    expect(second.result.current).toMatchObject({ device, activeShift: openShift, activeStore: null });
    expect(loadString(StorageKeys.posDeviceKey)).toBe("web-1-abc");
    expect(loadString(StorageKeys.posActiveStore)).toBe("");
    expect(loadString(StorageKeys.refreshToken)).toBeNull();
    await waitFor(() => expect(requests.some((r) => r.path === "/shifts/active")).toBe(true));
    expect(second.result.current.activeShift).toEqual(openShift);
  });

  it.each<[string, Reply, boolean]>([
    ["the back-end reports no open shift", ok(null), false],
    ["the back-end reports the shift closed", ok({ ...openShift, status: "CLOSED" }), false],
    ["the back-end cannot be reached", offline, true],
  ])("re-checks the restored shift at start: %s", async (_name, reply, kept) => {
    saveString(StorageKeys.posDevice, JSON.stringify(device));
    saveString(StorageKeys.posActiveShift, JSON.stringify(openShift));
    route = () => reply;
    const { result } = start();
    expect(result.current.activeShift).toEqual(openShift);
    await waitFor(() => expect(requests).toHaveLength(1));
    await waitFor(() => expect(result.current.activeShift).toEqual(kept ? openShift : null));
    expect(loadString(StorageKeys.posActiveShift)).toBe(kept ? JSON.stringify(openShift) : "");
  });

  it("restores nothing from a closed shift, unreadable JSON or a missing device", async () => {
    saveString(StorageKeys.posDevice, "{not json");
    saveString(StorageKeys.posActiveStore, "Analakely");
    saveString(StorageKeys.posActiveShift, JSON.stringify({ ...openShift, status: "CLOSED" }));
    const { result } = start();
    expect(result.current).toMatchObject({ device: null, activeStore: null, activeShift: null });
    await waitFor(() => expect(loadString(StorageKeys.posActiveShift)).toBe(""));
    expect(requests).toHaveLength(0);
  });

  it("loads the user's stores and keeps the last list when a reload fails", async () => {
    route = () => ok([store]);
    const { result } = start();
    await act(async () => {
      await expect(result.current.loadAccessibleStores()).resolves.toEqual([store]);
    });
    route = () => offline;
    await act(async () => {
      await expect(result.current.loadAccessibleStores()).resolves.toEqual([]);
    });
    expect(result.current.accessibleStores).toEqual([store]);
  });

  it("empties the store key when the store is let go", () => {
    const { result } = start();
    act(() => result.current.setActiveStore(store));
    expect(loadString(StorageKeys.posActiveStore)).toBe(JSON.stringify(store));
    act(() => result.current.clearActiveStore());
    expect(result.current.activeStore).toBeNull();
    expect(loadString(StorageKeys.posActiveStore)).toBe("");
  });

  it("refuses use outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => usePos())).toThrow("usePos must be used inside PosProvider");
  });
});
