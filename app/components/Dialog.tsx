import { type ReactNode, useId, useLayoutEffect, useRef, useState } from "react";
import { Modal, type ModalProps, View, type ViewStyle } from "react-native";
import { isLiveRegion } from "@/utils/liveRegion";

/**
 * A modal layer of the interface: the toolkit's modal, exposed as a dialog named by its first
 * heading (or by `label`), and, while it is the top layer, with everything else on the page made
 * inert, so that assistive technology and the keyboard only reach the dialog. A `topmost` layer
 * (an alert) stays the top layer: a layer that opens after it sends it back on top.
 */
export function Dialog({
  children,
  label,
  topmost = false,
  ...modal
}: ModalProps & { label?: string; children?: ReactNode; topmost?: boolean }) {
  const anchor = useRef<View>(null);
  const headingId = useId();
  const visible = modal.visible !== false;
  // A topmost layer (an alert) opened again above a layer that opened after it: drawn last, focused
  // and answering Escape, whatever mounts after it.
  const [raised, setRaised] = useState(0);

  // biome-ignore lint/correctness/useExhaustiveDependencies: a raise opens the layer again
  useLayoutEffect(() => {
    const layer = anchorElement(anchor.current);
    if (!visible || !layer) return;
    const close = openLayer(portalOf(layer));
    if (topmost) {
      const raise = () => setRaised((n) => n + 1);
      topmostLayers.add(raise);
      return () => {
        topmostLayers.delete(raise);
        close();
      };
    }
    for (const raise of [...topmostLayers]) raise();
    return close;
  }, [visible, raised]);

  // Named now, and again whenever its content changes: the title may be drawn later (a screen
  // loaded on demand) or replaced (a sheet's next step). A raised layer is a new element, named again.
  // biome-ignore lint/correctness/useExhaustiveDependencies: a raise draws the layer anew
  useLayoutEffect(() => {
    const node = anchorElement(anchor.current);
    if (!visible || !node) return;
    nameDialog(node, headingId, label);
    const observer =
      typeof MutationObserver === "undefined"
        ? null
        : new MutationObserver(() => nameDialog(node, headingId, label));
    observer?.observe(node, { childList: true, subtree: true });
    return () => {
      observer?.disconnect();
      leaveDialog(node);
    };
  }, [visible, headingId, label, raised]);

  return (
    <Modal key={raised} {...modal} animationType={raised > 0 ? "none" : modal.animationType}>
      <View ref={anchor} style={$fill}>
        {children}
      </View>
    </Modal>
  );
}

const $fill: ViewStyle = { flex: 1 };

function anchorElement(node: unknown): HTMLElement | null {
  return typeof HTMLElement !== "undefined" && node instanceof HTMLElement ? node : null;
}

function nameDialog(node: HTMLElement, headingId: string, label: string | undefined) {
  const dialog = node.closest<HTMLElement>("[aria-modal]");
  if (!dialog) return;
  dialog.removeAttribute("aria-hidden");
  dialog.setAttribute("role", "dialog");
  if (label) {
    dialog.setAttribute("aria-label", label);
    dialog.removeAttribute("aria-labelledby");
    return;
  }
  const heading = node.querySelector<HTMLElement>('[role="heading"], h1, h2, h3, h4, h5, h6');
  if (!heading) return;
  if (!heading.id) heading.id = headingId;
  dialog.setAttribute("aria-labelledby", heading.id);
  dialog.removeAttribute("aria-label");
}

/**
 * A layer that is closing may stay drawn while it slides away, its content already gone: it is no
 * dialog any more, and assistive technology is told to pass it by.
 */
function leaveDialog(node: HTMLElement) {
  const dialog = node.closest<HTMLElement>("[aria-modal]");
  if (!dialog) return;
  dialog.removeAttribute("role");
  dialog.removeAttribute("aria-labelledby");
  dialog.removeAttribute("aria-label");
  dialog.setAttribute("aria-hidden", "true");
}

/** The child of the page's body that holds `node`. */
function portalOf(node: HTMLElement): HTMLElement {
  let element = node;
  while (element.parentElement && element.parentElement !== document.body) element = element.parentElement;
  return element;
}

/** The topmost layers open (alerts), each raised again when another layer opens. */
const topmostLayers = new Set<() => void>();

const INERT_MARK = "data-inert-behind-dialog";
const layers: HTMLElement[] = [];

function openLayer(layer: HTMLElement): () => void {
  layers.push(layer);
  refreshLayers();
  return () => {
    const index = layers.lastIndexOf(layer);
    if (index >= 0) layers.splice(index, 1);
    refreshLayers();
  };
}

/** Makes every child of the body but the top layer (and the live region) inert; none when no layer is open. */
function refreshLayers() {
  const top = layers.at(-1);
  for (const child of Array.from(document.body.children)) {
    const hide = top !== undefined && child !== top && !isLiveRegion(child) && !isInertFree(child);
    if (hide) {
      if (!child.hasAttribute("inert")) {
        child.setAttribute("inert", "");
        child.setAttribute(INERT_MARK, "");
      }
    } else if (child.hasAttribute(INERT_MARK)) {
      child.removeAttribute("inert");
      child.removeAttribute(INERT_MARK);
    }
  }
}

function isInertFree(node: Element): boolean {
  return node.tagName === "SCRIPT" || node.tagName === "STYLE" || node.tagName === "NOSCRIPT";
}
