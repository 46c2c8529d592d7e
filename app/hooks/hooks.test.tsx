import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useBinding, useShowing } from "@/hooks";
import { useAction, useLiveAction } from "@/hooks/useAction";
import { dismissAlert, getCurrent } from "@/utils/Alert";

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

/**
 * One request per call, answered after its own delay (a failure when `fail`), on fake timers. The
 * answer names the selection and the request's number, so what is on screen tells which one won.
 */
describe("useAction", () => {
  it("sends once for a double press and tells busy until the request ends", async () => {
    const gate = deferred<string>();
    let sent = 0;
    const { result } = renderHook(() =>
      useAction(
        () => {
          sent++;
          return gate.promise;
        },
        useBinding("screen", null),
      ),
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
      useAction(
        async () => {
          n++;
          if (n === 1) throw new Error("Conflit");
          return n;
        },
        useBinding("screen", null),
      ),
    );
    await act(async () => {
      await expect(result.current.run()).rejects.toThrow("Conflit");
    });
    await act(async () => {
      expect(await result.current.run()).toBe(2);
    });
  });

  describe("bound to its target", () => {
    afterEach(() => dismissAlert());

    function boundAction(refusal: ((target: string) => string) | null = null, failed?: (e: unknown) => void) {
      const gates: ReturnType<typeof deferred<string>>[] = [];
      const hook = renderHook(
        ({ target }) => {
          const binding = useBinding(target, refusal ? refusal(target) : null);
          return useAction(
            () => {
              const gate = deferred<string>();
              gates.push(gate);
              return gate.promise;
            },
            binding,
            { failed },
          );
        },
        { initialProps: { target: "A" } },
      );
      return { ...hook, gates };
    }

    it.each([
      ["answered", (g: ReturnType<typeof deferred<string>>) => g.resolve("A saved")],
      ["failed", (g: ReturnType<typeof deferred<string>>) => g.reject(new Error("Conflit"))],
    ])(
      "a run %s after its target changed reaches nobody, and the new target's button is free",
      async (_, end) => {
        const { result, rerender, gates } = boundAction();
        let first!: Promise<string | undefined>;
        act(() => {
          first = result.current.run();
        });
        expect(result.current.busy).toBe(true);
        rerender({ target: "B" });
        expect(result.current.busy).toBe(false);
        let second!: Promise<string | undefined>;
        act(() => {
          second = result.current.run();
        });
        expect(gates).toHaveLength(2);
        await act(async () => end(gates[0]));
        await expect(first).resolves.toBeUndefined();
        expect(result.current.busy).toBe(true);
        await act(async () => gates[1].resolve("B saved"));
        await expect(second).resolves.toBe("B saved");
        expect(result.current.busy).toBe(false);
      },
    );

    it("a run whose sheet has gone resolves to nothing", async () => {
      const { result, unmount, gates } = boundAction();
      let run!: Promise<string | undefined>;
      act(() => {
        run = result.current.run();
      });
      unmount();
      gates[0].reject(new Error("Conflit"));
      await expect(run).resolves.toBeUndefined();
      expect(getCurrent()).toBeNull();
    });

    it.each([
      ["its sheet closed", (hook: ReturnType<typeof boundAction>) => hook.unmount()],
      ["its target changed", (hook: ReturnType<typeof boundAction>) => hook.rerender({ target: "B" })],
    ])("a write refused after %s is told, naming the target it was sent for", async (_, leave) => {
      const failed = vi.fn();
      const hook = boundAction((target) => `Réassort de ${target} refusé`, failed);
      let run!: Promise<string | undefined>;
      act(() => {
        run = hook.result.current.run();
      });
      leave(hook);
      await act(async () => hook.gates[0].reject(new Error("Stock insuffisant")));
      await expect(run).resolves.toBeUndefined();
      expect(getCurrent()).toMatchObject({ message: "Réassort de A refusé : Stock insuffisant" });
      expect(failed).not.toHaveBeenCalled();
    });

    it("a live failure goes to its own handler and a late success tells nobody", async () => {
      const failed = vi.fn();
      const hook = boundAction((target) => `Réassort de ${target} refusé`, failed);
      let run!: Promise<string | undefined>;
      act(() => {
        run = hook.result.current.run();
      });
      await act(async () => hook.gates[0].reject(new Error("Stock insuffisant")));
      await expect(run).resolves.toBeUndefined();
      expect(failed).toHaveBeenCalledWith(new Error("Stock insuffisant"));
      expect(getCurrent()).toBeNull();

      act(() => {
        run = hook.result.current.run();
      });
      hook.unmount();
      await act(async () => hook.gates[1].resolve("A saved"));
      await expect(run).resolves.toBeUndefined();
      expect(getCurrent()).toBeNull();
    });

    /** How a run ends, and whether its row was left (its target changed) before it did. */
    const ENDINGS: {
      name: string;
      left: boolean;
      end: (g: ReturnType<typeof deferred<string>>) => void;
      done: string[];
      failed: string[];
      told: string | null;
      resolves: string | undefined;
    }[] = [
      {
        name: "a success while the row is shown goes to done",
        left: false,
        end: (g) => g.resolve("saved"),
        done: ["saved for Lait"],
        failed: [],
        told: null,
        resolves: "saved",
      },
      {
        name: "a failure while the row is shown goes to failed",
        left: false,
        end: (g) => g.reject(new Error("Stock insuffisant")),
        done: [],
        failed: ["Stock insuffisant for Lait"],
        told: null,
        resolves: undefined,
      },
      {
        name: "a success once the row is left reaches nobody",
        left: true,
        end: (g) => g.resolve("saved"),
        done: [],
        failed: [],
        told: null,
        resolves: undefined,
      },
      {
        name: "a failure once the row is left is told, naming the row it was sent for",
        left: true,
        end: (g) => g.reject(new Error("Stock insuffisant")),
        done: [],
        failed: [],
        told: "Réassort de Lait refusé : Stock insuffisant",
        resolves: undefined,
      },
      {
        name: "a transport failure once the row is left is told without its code",
        left: true,
        end: (g) => g.reject(new Error("NETWORK_ERROR")),
        done: [],
        failed: [],
        told: "Réassort de Lait refusé : Opération échouée",
        resolves: undefined,
      },
    ];

    it.each(ENDINGS)("$name", async ({ left, end, done, failed, told, resolves }) => {
      const gate = deferred<string>();
      const seen = { done: [] as string[], failed: [] as string[] };
      const hook = renderHook(
        ({ row }) =>
          useAction((_name: string) => gate.promise, useBinding(row, null), {
            refusal: (name) => `Réassort de ${name} refusé`,
            done: (result, name) => seen.done.push(`${result} for ${name}`),
            failed: (thrown, name) => seen.failed.push(`${(thrown as Error).message} for ${name}`),
          }),
        { initialProps: { row: "r1" } },
      );
      let run!: Promise<string | undefined>;
      act(() => {
        run = hook.result.current.run("Lait");
      });
      if (left) hook.rerender({ row: "r2" });
      await act(async () => end(gate));
      await expect(run).resolves.toBe(resolves);
      expect(seen).toEqual({ done, failed });
      expect(getCurrent()?.message ?? null).toBe(told);
    });

    it("a refusal given as a function names what was typed at the press, with no drawing since", async () => {
      const typed = { phone: "034" };
      const gate = deferred<string>();
      const hook = renderHook(
        ({ row }) =>
          useAction(
            () => gate.promise,
            useBinding(row, () => `Création de la carte de ${typed.phone} refusée`),
          ),
        { initialProps: { row: "r1" } },
      );
      typed.phone = "034 11";
      let run!: Promise<string | undefined>;
      act(() => {
        run = hook.result.current.run();
      });
      typed.phone = "034 11 22";
      hook.rerender({ row: "r2" });
      await act(async () => gate.reject(new Error("Stock insuffisant")));
      await expect(run).resolves.toBeUndefined();
      expect(getCurrent()?.message).toBe("Création de la carte de 034 11 refusée : Stock insuffisant");
    });

    it("a live action is handed its own run's liveness, which ends with its target", async () => {
      const gate = deferred<void>();
      const checks: boolean[] = [];
      const hook = renderHook(
        ({ row }) =>
          useLiveAction(
            async (live) => {
              checks.push(live());
              await gate.promise;
              checks.push(live());
            },
            useBinding(row, null),
          ),
        { initialProps: { row: "r1" } },
      );
      let run!: Promise<void>;
      act(() => {
        run = hook.result.current.run();
      });
      hook.rerender({ row: "r2" });
      await act(async () => gate.resolve());
      await run;
      expect(checks).toEqual([true, false]);
    });

    it("every action states what it applies to", () => {
      renderHook(() => {
        // @ts-expect-error: an action without a binding does not compile
        useAction(async () => 1);
        const binding = useBinding("screen", null);
        useAction(async () => 1, binding);
        // @ts-expect-error: no action reads by hand whether its sheet is shown
        const byHand = () => binding.bind();
        void byHand;
        // An optional argument stays optional whatever `done` and `failed` take.
        const { run } = useAction(async (_note?: string) => 1, binding, { done: () => {}, failed: () => {} });
        void run;
      });
    });
  });
});

describe("useShowing", () => {
  it("gives each showing of a box its own value, and none while it is hidden", () => {
    const { result, rerender } = renderHook(({ shown }) => useShowing(shown), {
      initialProps: { shown: true },
    });
    const seen = [result.current];
    for (const shown of [true, false, true, true]) {
      rerender({ shown });
      seen.push(result.current);
    }
    expect(seen).toEqual([1, 1, null, 2, 2]);
  });
});
