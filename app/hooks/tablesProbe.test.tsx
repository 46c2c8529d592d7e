import { act, renderHook, waitFor } from "@testing-library/react";
import type { PropsWithChildren } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SessionQueries } from "@/queries/core";
import { api } from "@/services/api/api";
import { useStoreHasTables } from "./useStoreHasTables";

type Pending = { storeId: string; resolve: (reply: unknown) => void };
const pending: Pending[] = [];

beforeEach(() => {
  pending.length = 0;
  vi.spyOn(api, "get").mockImplementation(((path: string, query: { storeId: string }) => {
    expect(path).toBe("/tables");
    return new Promise((resolve) => pending.push({ storeId: query.storeId, resolve }));
  }) as never);
});
afterEach(() => vi.restoreAllMocks());

const wrapper = ({ children }: PropsWithChildren) => (
  <SessionQueries session="test">{children}</SessionQueries>
);

const tables = (count: number) => ({
  ok: true,
  status: 200,
  problem: null,
  data: {
    data: Array.from({ length: count }, (_, i) => ({ id: `t${i}`, name: `Table ${i + 1}`, tiers: [] })),
  },
});

describe("tables probe", () => {
  it("asks nothing without a store or with billiard off", () => {
    const { result, rerender } = renderHook(({ store, on }) => useStoreHasTables(store, on), {
      wrapper,
      initialProps: { store: undefined as string | undefined, on: true },
    });
    rerender({ store: "s1", on: false });
    expect(result.current).toBe(false);
    expect(pending).toHaveLength(0);
  });

  it("shows the tab for a store with tables, and drops the late answer of the previous store", async () => {
    const { result, rerender } = renderHook(({ store }) => useStoreHasTables(store, true), {
      wrapper,
      initialProps: { store: "with-tables" },
    });
    rerender({ store: "without-tables" });
    expect(pending.map((p) => p.storeId)).toEqual(["with-tables", "without-tables"]);
    pending[1].resolve(tables(0));
    pending[0].resolve(tables(3));
    await new Promise((r) => setTimeout(r, 20));
    expect(result.current).toBe(false);
    rerender({ store: "with-tables" });
    pending[2].resolve(tables(2));
    await waitFor(() => expect(result.current).toBe(true));
  });

  it("hides the tab when the request fails", async () => {
    const { result, rerender } = renderHook(({ store }) => useStoreHasTables(store, true), {
      wrapper,
      initialProps: { store: "s1" },
    });
    pending[0].resolve(tables(1));
    await waitFor(() => expect(result.current).toBe(true));
    rerender({ store: "s2" });
    pending[1].resolve({ ok: false, problem: "NETWORK_ERROR" });
    await new Promise((r) => setTimeout(r, 20));
    expect(result.current).toBe(false);
  });

  describe("after a failure", () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());
    const failure = { ok: false, problem: "TIMEOUT_ERROR" };
    const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

    it("asks again, later at each failure in a row, and shows the tab once a probe answers", async () => {
      const { result } = renderHook(() => useStoreHasTables("s1", true), { wrapper });
      pending[0].resolve(failure);
      await settle();
      expect(result.current).toBe(false);
      await act(() => vi.advanceTimersByTimeAsync(4_900));
      expect(pending).toHaveLength(1);
      await act(() => vi.advanceTimersByTimeAsync(100));
      expect(pending.map((p) => p.storeId)).toEqual(["s1", "s1"]);
      pending[1].resolve(failure);
      await settle();
      await act(() => vi.advanceTimersByTimeAsync(9_900));
      expect(pending).toHaveLength(2);
      await act(() => vi.advanceTimersByTimeAsync(100));
      pending[2].resolve(tables(2));
      await settle();
      expect(result.current).toBe(true);
      // Answered: nothing more is asked.
      await act(() => vi.advanceTimersByTimeAsync(120_000));
      expect(pending).toHaveLength(3);
    });

    it("keeps a store's known answer while its probe fails, and asks nothing more for a store left", async () => {
      const { result, rerender } = renderHook(({ store }) => useStoreHasTables(store, true), {
        wrapper,
        initialProps: { store: "s1" },
      });
      pending[0].resolve(tables(1));
      await settle();
      rerender({ store: "s2" });
      pending[1].resolve(failure);
      await settle();
      expect(result.current).toBe(false);
      rerender({ store: "s1" });
      expect(result.current).toBe(true);
      pending[2].resolve(failure);
      await settle();
      expect(result.current).toBe(true);
      await act(() => vi.advanceTimersByTimeAsync(5_000));
      expect(pending.map((p) => p.storeId)).toEqual(["s1", "s2", "s1", "s1"]);
    });
  });
});
