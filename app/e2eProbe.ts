/**
 * What the page runs, and when: a record kept in the end-to-end build only, and only once the
 * typing benchmark asks for it (`localStorage["brunora.probe"] = "1"`, then a reload), so that a
 * slow key can be laid beside the page's own work around it. Installed before React and the app's
 * modules, so that their timers, requests, scheduled renders and commits are all seen.
 *
 * Each record is [start (wall-clock ms), duration (ms), kind, what]; `__BRUNORA_PROBE__.since(t)`
 * answers those that end after t.
 */
type Entry = [number, number, string, string];

const wanted = () => {
  try {
    return globalThis.localStorage?.getItem("brunora.probe") === "1";
  } catch {
    return false;
  }
};

// The shipped interface holds none of it: the whole block goes with the end-to-end flag.
if (import.meta.env.VITE_E2E_HOOKS === "1" && wanted()) {
  const LIMIT = 4000;
  const entries: Entry[] = [];
  const clock = () => performance.timeOrigin + performance.now();
  const note = (start: number, kind: string, what: string) => {
    entries.push([start, clock() - start, kind, what]);
    if (entries.length > LIMIT) entries.splice(0, entries.length - LIMIT);
  };
  // Where a callback was scheduled from: the names of the first calls outside this module.
  const origin = (fn: unknown) => {
    const name = typeof fn === "function" ? fn.name : "";
    const calls = (new Error().stack ?? "").split("\n").slice(2, 6);
    return `${name || "anonymous"} < ${calls.map((line) => line.split("@")[0] || "?").join(" < ")}`;
  };
  const timed =
    (kind: string, what: string, fn: (...args: unknown[]) => unknown) =>
    (...args: unknown[]) => {
      const start = clock();
      try {
        return fn(...args);
      } finally {
        note(start, kind, what);
      }
    };

  const timers = ["setTimeout", "setInterval"] as const;
  for (const name of timers) {
    const original = globalThis[name] as (fn: unknown, ms?: number, ...rest: unknown[]) => unknown;
    (globalThis as Record<string, unknown>)[name] = (fn: unknown, ms?: number, ...rest: unknown[]) =>
      typeof fn === "function"
        ? original(timed(name, `${ms ?? 0}ms ${origin(fn)}`, fn as () => unknown), ms, ...rest)
        : original(fn, ms, ...rest);
  }
  const frame = globalThis.requestAnimationFrame;
  globalThis.requestAnimationFrame = (fn) =>
    frame(
      timed("frame", fn.name || "anonymous", fn as (...args: unknown[]) => unknown) as FrameRequestCallback,
    );

  const fetchOriginal = globalThis.fetch;
  globalThis.fetch = (input, init) => {
    const start = clock();
    const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
    const what = `${init?.method ?? "GET"} ${url.replace(/^https?:\/\/[^/]+/, "")}`;
    return fetchOriginal(input, init).finally(() => note(start, "fetch", what));
  };

  // React's scheduler runs its work in a message port's tasks.
  const port = Object.getOwnPropertyDescriptor(MessagePort.prototype, "onmessage");
  if (port?.set && port.get) {
    const { get, set } = port;
    Object.defineProperty(MessagePort.prototype, "onmessage", {
      configurable: true,
      get() {
        return get.call(this);
      },
      set(fn: ((event: MessageEvent) => void) | null) {
        set.call(this, fn ? timed("task", fn.name || "message", fn as (...args: unknown[]) => unknown) : fn);
      },
    });
  }

  // Each commit, with the components that rendered in it (their fibers flagged as having worked).
  type Fiber = {
    tag: number;
    type: unknown;
    flags: number;
    subtreeFlags: number;
    child: Fiber | null;
    sibling: Fiber | null;
  };
  const PERFORMED_WORK = 1;
  const FUNCTION_TAGS = new Set([0, 1, 11, 14, 15]);
  const rendered = (root: Fiber) => {
    const names = new Map<string, number>();
    const stack: Fiber[] = [root];
    let visited = 0;
    while (stack.length > 0 && visited < 5000) {
      const fiber = stack.pop() as Fiber;
      visited += 1;
      if (fiber.flags & PERFORMED_WORK && FUNCTION_TAGS.has(fiber.tag)) {
        const type = fiber.type as { displayName?: string; name?: string; render?: { name?: string } } | null;
        const name = type?.displayName || type?.name || type?.render?.name || "?";
        names.set(name, (names.get(name) ?? 0) + 1);
      }
      if (fiber.sibling) stack.push(fiber.sibling);
      if (fiber.child && fiber.subtreeFlags & PERFORMED_WORK) stack.push(fiber.child);
    }
    return [...names].map(([name, count]) => (count > 1 ? `${name}×${count}` : name)).join(",");
  };
  (globalThis as Record<string, unknown>).__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    renderers: new Map(),
    inject: () => 1,
    checkDCE: () => {},
    onScheduleFiberRoot: () => {},
    onCommitFiberUnmount: () => {},
    onPostCommitFiberRoot: () => {},
    onCommitFiberRoot: (_id: number, root: { current: Fiber }) => {
      const start = clock();
      entries.push([start, 0, "commit", rendered(root.current)]);
    },
  };

  (globalThis as Record<string, unknown>).__BRUNORA_PROBE__ = {
    since: (time: number) => entries.filter(([start, duration]) => start + duration >= time),
  };
}
