import { useEffect, useRef } from "react";

/**
 * Moves the keyboard focus to a drawn element (a view or an input); nothing when it is gone. The
 * browser draws no ring for a focus moved by the page after a click, so the element is marked
 * until it loses the focus, and the page's style draws the ring on it: the user sees where the
 * next key goes.
 */
export function focusElement(node: unknown): void {
  if (typeof HTMLElement === "undefined" || !(node instanceof HTMLElement) || !node.isConnected) return;
  node.setAttribute("data-moved-focus", "");
  node.addEventListener("blur", () => node.removeAttribute("data-moved-focus"), { once: true });
  node.focus();
  if (document.activeElement !== node) node.removeAttribute("data-moved-focus");
}

/** Focuses the first focusable control inside `node` (an article of a grid, a row of a list). */
export function focusFirstControl(node: unknown): boolean {
  if (typeof HTMLElement === "undefined" || !(node instanceof HTMLElement)) return false;
  const first = node.querySelector<HTMLElement>(
    '[role="button"]:not([aria-disabled="true"]), button:not([disabled]), input, textarea, [tabindex="0"]',
  );
  if (!first) return false;
  first.focus();
  return true;
}

/**
 * A ref whose element takes the focus when it is first drawn (and again whenever `key` changes),
 * so that a screen opens with the focus on what the user does next.
 */
export function useFocusOnShow<T>(key: unknown = null) {
  const ref = useRef<T>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: focused again only when the key changes
  useEffect(() => {
    focusElement(ref.current);
  }, [key]);
  return ref;
}
