import { type ComponentType, lazy, Suspense } from "react";

/** A screen component whose code arrives as its own chunk, fetched when it is first drawn. */
export type LazyScreen<P> = ComponentType<P> & {
  /** Starts fetching the chunk ahead of time; the same promise on every call. */
  preload: () => Promise<unknown>;
};

/**
 * Wraps a screen that a tab, tile or later step opens so that its code stays out of the first
 * script. Until the chunk has arrived (a few milliseconds from the packed documents) the screen's
 * place keeps the background of its navigator.
 */
export function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>): LazyScreen<P> {
  let loading: Promise<{ default: ComponentType<P> }> | undefined;
  const preload = () => {
    loading ??= load().then((component) => ({ default: component }));
    return loading;
  };
  const Loaded = lazy(preload);
  // biome-ignore lint/correctness/noComponentHookFactories: made once per screen at module level, never while drawing
  function Screen(props: P) {
    return (
      <Suspense fallback={null}>
        <Loaded {...props} />
      </Suspense>
    );
  }
  return Object.assign(Screen, { preload });
}
