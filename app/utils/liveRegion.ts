/**
 * The interface's one polite live region: a visually hidden status line at the end of the page,
 * outside the application's root, so that it is still read while a sheet makes the rest inert.
 * `announce` replaces its text; the same text twice in a row is read twice.
 */

const REGION_ATTRIBUTE = "data-live-region";

let pending: ReturnType<typeof setTimeout> | null = null;

function region(): HTMLElement | null {
  if (typeof document === "undefined" || !document.body) return null;
  let node = document.querySelector<HTMLElement>(`[${REGION_ATTRIBUTE}]`);
  if (!node) {
    node = document.createElement("div");
    node.setAttribute(REGION_ATTRIBUTE, "");
    node.setAttribute("role", "status");
    node.setAttribute("aria-live", "polite");
    node.setAttribute("aria-atomic", "true");
    Object.assign(node.style, {
      position: "absolute",
      width: "1px",
      height: "1px",
      margin: "-1px",
      padding: "0",
      overflow: "hidden",
      clip: "rect(0 0 0 0)",
      whiteSpace: "nowrap",
      border: "0",
    });
    document.body.appendChild(node);
  }
  return node;
}

/** Whether a child of the page's body is the live region (never made inert behind a sheet). */
export function isLiveRegion(node: Element): boolean {
  return node.hasAttribute(REGION_ATTRIBUTE);
}

/** Reads `text` out politely, after what the screen reader is saying. */
export function announce(text: string): void {
  const node = region();
  if (!node || text.trim() === "") return;
  if (pending) clearTimeout(pending);
  // Emptied first, then filled on the next turn, so that a repeated text is a change again.
  node.textContent = "";
  pending = setTimeout(() => {
    pending = null;
    node.textContent = text;
  }, 50);
}

/** The text the region holds now (what was last announced). */
export function announced(): string {
  return region()?.textContent ?? "";
}
