import { act, renderHook as renderBare } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { newOrderBody, ORDER_POLL_INTERVAL_MS, watchStep } from "@/models/orderWatch";
import type { Order } from "@/models/sale";
import { SessionQueries } from "@/queries/core";
import { api } from "@/services/api/api";
import { resetNotificationPermission, sendDesktopNotification } from "@/services/desktopNotifications";
import { useDesktopOrderWatcher } from "./useDesktopOrderWatcher";

function order(id: string, type: Order["type"] = "DELIVERY", more: Partial<Order> = {}): Order {
  return {
    id,
    reference: `CMD-${id}`,
    type,
    paymentStatus: "UNPAID",
    customerName: "Rija",
    customerPhone: "-",
    total: 25000,
    items: [],
    status: "PENDING",
    createdAt: "2026-12-16T09:00:00.000Z",
    ...more,
  };
}

/** Drawn inside the session's store, as the signed-in tree does. */
const wrapper = ({ children }: { children: ReactNode }) => (
  <SessionQueries session="test">{children}</SessionQueries>
);
const renderHook = <R,>(hook: () => R) => renderBare(hook, { wrapper });

/** The grouping blank of "fr-MG" is U+202F. */
const ar = (n: number) => `${new Intl.NumberFormat("fr-MG").format(n)} Ar`;
const g = globalThis as { __BRUNORA_HOST__?: unknown; __BRUNORA_INTERNALS__?: unknown };
let hostCalls: { command: string; args: unknown }[];
let polls: { arg: unknown; resolve: (page: Order[]) => void }[];

// The host facility is loaded on first use: load it once with real timers.
beforeAll(async () => {
  g.__BRUNORA_HOST__ = true;
  g.__BRUNORA_INTERNALS__ = { invoke: () => Promise.resolve(false) };
  await sendDesktopNotification("", "");
});

beforeEach(() => {
  vi.useFakeTimers();
  resetNotificationPermission();
  hostCalls = [];
  polls = [];
  g.__BRUNORA_HOST__ = true;
  g.__BRUNORA_INTERNALS__ = {
    invoke: (command: string, args: unknown) => {
      hostCalls.push({ command, args });
      return Promise.resolve(command.endsWith("is_permission_granted") ? true : null);
    },
  };
  vi.spyOn(api, "get").mockImplementation(
    ((_path: string, arg: unknown) =>
      new Promise((resolve) => {
        polls.push({
          arg,
          resolve: (page) => resolve({ ok: true, status: 200, data: { data: page }, problem: null }),
        });
      })) as never,
  );
});
afterEach(() => {
  delete g.__BRUNORA_HOST__;
  delete g.__BRUNORA_INTERNALS__;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const shown = () =>
  hostCalls
    .filter((c) => c.command === "plugin:notification|notify")
    .map((c) => (c.args as { options: unknown }).options);
const next = async () => {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ORDER_POLL_INTERVAL_MS);
  });
};

describe("the desktop order watcher", () => {
  it("stays silent on its first answer, then announces each new web order once with its exact text", async () => {
    renderHook(() => useDesktopOrderWatcher("s1"));
    expect(polls[0].arg).toEqual({ status: "PENDING", storeId: "s1", limit: "50", skip: "0" });
    await act(async () => polls[0].resolve([order("old")]));
    expect(shown()).toEqual([]);

    await next();
    await act(async () =>
      polls[1].resolve([order("w", "TAKEAWAY", { total: 1234500 }), order("p", "ON_SITE"), order("old")]),
    );
    expect(shown()).toEqual([
      { title: "🥞 Nouvelle commande", body: `CMD-w · Rija · À emporter · ${ar(1234500)}` },
    ]);

    // Gone from one answer and back: announced once per run all the same.
    await next();
    await act(async () => polls[2].resolve([order("old")]));
    await next();
    await act(async () =>
      polls[3].resolve([order("w", "TAKEAWAY"), order("d", "DELIVERY", { customerName: "" })]),
    );
    expect(shown().map((n) => (n as { body: string }).body)).toEqual([
      `CMD-w · Rija · À emporter · ${ar(1234500)}`,
      `CMD-d · Livraison · ${ar(25000)}`,
    ]);
  });

  it("drops an answer older than the last one applied, and any answer after the run stopped", async () => {
    const { unmount } = renderHook(() => useDesktopOrderWatcher(null));
    expect(polls[0].arg).toEqual({ status: "PENDING", limit: "50", skip: "0" });
    await act(async () => polls[0].resolve([]));
    await next();
    await next();
    await act(async () => polls[2].resolve([order("a")]));
    expect(shown()).toHaveLength(1);
    await act(async () => polls[1].resolve([order("b")]));
    expect(shown()).toHaveLength(1);
    await next();
    unmount();
    await act(async () => polls[3].resolve([order("a"), order("c")]));
    expect(shown()).toHaveLength(1);
  });

  it("asks nothing outside the desktop host", async () => {
    delete g.__BRUNORA_HOST__;
    renderHook(() => useDesktopOrderWatcher("s1"));
    await next();
    expect(polls).toHaveLength(0);
  });

  it("keeps the rule of a new order pure", () => {
    expect(watchStep(null, [order("a")], new Set()).announce).toEqual([]);
    expect(watchStep(new Set(["a"]), [order("a"), order("b")], new Set(["b"])).announce).toEqual([]);
    expect(newOrderBody(order("x", "DELIVERY", { customerName: "  " }))).toBe(
      `CMD-x · Livraison · ${ar(25000)}`,
    );
  });
});
