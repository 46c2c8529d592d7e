import type { ReactNode, Ref } from "react";
import { type StyleProp, View, type ViewStyle } from "react-native";

export interface ScrollAreaProps {
  children?: ReactNode;
  /** Style of the scrolling frame. */
  style?: StyleProp<ViewStyle>;
  /** Style of the content inside the frame. */
  contentContainerStyle?: StyleProp<ViewStyle>;
  /** The frame's element, which scrolls. */
  ref?: Ref<View>;
}

/**
 * A vertical scrolling frame drawn as the toolkit's scroll view draws one (the same frame and
 * content views, the same styles), without its scroll events and touch responder: the page
 * scrolls natively, and nothing here listens to the scrolling.
 */
export function ScrollArea({ children, style, contentContainerStyle, ref }: ScrollAreaProps) {
  return (
    <View ref={ref} style={[$frame, style]}>
      <View collapsable={false} style={contentContainerStyle}>
        {children}
      </View>
    </View>
  );
}

/** The toolkit's vertical scroll view frame. */
const $frame = {
  flexGrow: 1,
  flexShrink: 1,
  transform: "translateZ(0)",
  flexDirection: "column",
  overflowX: "hidden",
  overflowY: "auto",
} as ViewStyle;

/** Scrolls a frame's element to the top, smoothly when `animated`. */
export function scrollToTop(node: unknown, animated: boolean): void {
  if (!(node instanceof HTMLElement)) return;
  if (typeof node.scroll === "function")
    node.scroll({ top: 0, left: 0, behavior: animated ? "smooth" : "auto" });
  else {
    node.scrollTop = 0;
    node.scrollLeft = 0;
  }
}
