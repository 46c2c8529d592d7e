import { createContext, type PropsWithChildren, useContext, useEffect, useState } from "react";

/** State of the on-screen keyboard, as far as the web view lets us see it. */
export interface KeyboardState {
  isVisible: boolean;
  /** Height the keyboard takes from the bottom of the window, in points. */
  height: number;
}

const hidden: KeyboardState = { isVisible: false, height: 0 };

/** Below this, a shrunk visual viewport is browser chrome rather than a keyboard. */
const MIN_KEYBOARD_HEIGHT = 80;

const KeyboardContext = createContext<KeyboardState>(hidden);

function measure(): KeyboardState {
  const viewport = typeof window !== "undefined" ? window.visualViewport : null;
  if (!viewport) return hidden;
  const height = Math.max(0, Math.round(window.innerHeight - viewport.height - viewport.offsetTop));
  return height >= MIN_KEYBOARD_HEIGHT ? { isVisible: true, height } : hidden;
}

/**
 * Follows the on-screen keyboard through the visual viewport (which shrinks while it is open)
 * and gives its state to the keyboard-aware screens below.
 */
export function KeyboardProvider({ children }: PropsWithChildren) {
  const [state, setState] = useState<KeyboardState>(measure);

  useEffect(() => {
    const viewport = window.visualViewport;
    if (!viewport) return;
    const update = () =>
      setState((previous) => {
        const next = measure();
        return next.isVisible === previous.isVisible && next.height === previous.height ? previous : next;
      });
    viewport.addEventListener("resize", update);
    viewport.addEventListener("scroll", update);
    return () => {
      viewport.removeEventListener("resize", update);
      viewport.removeEventListener("scroll", update);
    };
  }, []);

  return <KeyboardContext.Provider value={state}>{children}</KeyboardContext.Provider>;
}

export function useKeyboardState(): KeyboardState {
  return useContext(KeyboardContext);
}
