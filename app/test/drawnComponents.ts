/**
 * Which components a step draws again: a stand-in for React's developer tools hook, which the
 * renderer calls at every commit, walks the committed tree as those tools do and names each
 * component whose function ran. A subtree that was not drawn keeps its child fibers, so the walk
 * stops there. Imported by the test set-up before the renderer, which looks for the hook once.
 */

// The fiber fields the walk reads (the ones React's developer tools read).
interface Fiber {
  tag: number;
  type: unknown;
  flags: number;
  child: Fiber | null;
  sibling: Fiber | null;
  alternate: Fiber | null;
}

// Function, class, forwardRef, memo and simple memo components.
const COMPONENT_TAGS = new Set([0, 1, 11, 14, 15]);
// Set on a fiber whose component function ran in this render.
const PERFORMED_WORK = 1;

type Named = { displayName?: string; name?: string; render?: Named; type?: Named };

function nameOf(fiber: Fiber): string {
  const type = fiber.type as Named;
  const inner = fiber.tag === 11 ? type.render : fiber.tag === 14 ? type.type : type;
  return type.displayName || inner?.displayName || inner?.name || "Anonymous";
}

let drawn: Map<string, number> | null = null;

function visit(fiber: Fiber, into: Map<string, number>): void {
  const before = fiber.alternate;
  if (COMPONENT_TAGS.has(fiber.tag) && (before === null || (fiber.flags & PERFORMED_WORK) !== 0)) {
    const name = nameOf(fiber);
    into.set(name, (into.get(name) ?? 0) + 1);
  }
  if (before !== null && fiber.child === before.child) return;
  for (let child = fiber.child; child; child = child.sibling) visit(child, into);
}

const hook = {
  renderers: new Map<number, unknown>(),
  supportsFiber: true,
  inject(renderer: unknown) {
    const id = hook.renderers.size + 1;
    hook.renderers.set(id, renderer);
    return id;
  },
  onCommitFiberRoot(_id: number, root: { current: Fiber }) {
    if (drawn) for (let child = root.current.child; child; child = child.sibling) visit(child, drawn);
  },
  onCommitFiberUnmount() {},
  onPostCommitFiberRoot() {},
  onScheduleFiberRoot() {},
  setStrictMode() {},
  checkDCE() {},
};

(globalThis as { __REACT_DEVTOOLS_GLOBAL_HOOK__?: unknown }).__REACT_DEVTOOLS_GLOBAL_HOOK__ ??= hook;

/** How many times each component was drawn by the commits that `step` made (synchronously). */
export function drawnDuring(step: () => void): Map<string, number> {
  const into = new Map<string, number>();
  drawn = into;
  try {
    step();
  } finally {
    drawn = null;
  }
  return into;
}
