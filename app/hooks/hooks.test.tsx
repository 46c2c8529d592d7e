import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useAction, useLoad } from "@/hooks";

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("useLoad", () => {
  it("drops the answer of a request superseded by a change of its dependencies or a reload", async () => {
    const pending = new Map<string, ReturnType<typeof deferred<string>>>();
    let calls = 0;
    const { result, rerender } = renderHook(
      ({ store }) =>
        useLoad(
          () => {
            calls++;
            const d = deferred<string>();
            pending.set(`${store}#${calls}`, d);
            return d.promise;
          },
          [store],
          { initial: "" },
        ),
      { initialProps: { store: "A" } },
    );
    rerender({ store: "B" });
    act(() => result.current.reload());
    expect(result.current.loading).toBe(true);
    await act(async () => {
      pending.get("B#3")?.resolve("B, newest");
      pending.get("A#1")?.resolve("A, late");
      pending.get("B#2")?.resolve("B, superseded");
    });
    expect(result.current.data).toBe("B, newest");
    expect(result.current.loading).toBe(false);
  });

  it("gives the failure's text and loads again on reload", async () => {
    let fail = true;
    const { result } = renderHook(() =>
      useLoad(() => (fail ? Promise.reject(new Error("Magasin introuvable")) : Promise.resolve(3)), [], {
        initial: 0,
      }),
    );
    await waitFor(() => expect(result.current.error).toBe("Magasin introuvable"));
    fail = false;
    act(() => result.current.reload());
    await waitFor(() => expect(result.current.data).toBe(3));
    expect(result.current.error).toBeNull();
  });

  it("requests nothing while disabled", () => {
    let calls = 0;
    const { result } = renderHook(() =>
      useLoad(() => Promise.resolve(++calls), [], { initial: 0, enabled: false }),
    );
    expect(calls).toBe(0);
    expect(result.current.loading).toBe(false);
  });
});

describe("useAction", () => {
  it("sends once for a double press and tells busy until the request ends", async () => {
    const gate = deferred<string>();
    let sent = 0;
    const { result } = renderHook(() =>
      useAction(() => {
        sent++;
        return gate.promise;
      }),
    );
    let first!: Promise<string | undefined>;
    let second!: Promise<string | undefined>;
    act(() => {
      first = result.current.run();
      second = result.current.run();
    });
    expect(sent).toBe(1);
    expect(result.current.busy).toBe(true);
    await act(async () => gate.resolve("ok"));
    expect(await first).toBe("ok");
    expect(await second).toBeUndefined();
    expect(result.current.busy).toBe(false);
  });

  it("passes a failure on and accepts the next press", async () => {
    let n = 0;
    const { result } = renderHook(() =>
      useAction(async () => {
        n++;
        if (n === 1) throw new Error("Conflit");
        return n;
      }),
    );
    await act(async () => {
      await expect(result.current.run()).rejects.toThrow("Conflit");
    });
    await act(async () => {
      expect(await result.current.run()).toBe(2);
    });
  });
});
