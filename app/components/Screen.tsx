import { NavigationContext, NavigationRouteContext } from "@react-navigation/native";
import { type ReactNode, type RefObject, useContext, useEffect, useRef } from "react";
import { StatusBar, type StatusBarStyle, type StyleProp, View, type ViewStyle } from "react-native";
import { colors } from "@/theme/colors";
import { useKeyboardState } from "@/utils/keyboard";
import { type ExtendedEdge, useSafeAreaInsetsStyle } from "@/utils/useSafeAreaInsetsStyle";
import { ScrollArea, scrollToTop } from "./ScrollArea";

/** A focused input is kept this far above the on-screen keyboard. */
export const DEFAULT_BOTTOM_OFFSET = 50;

export interface ScreenProps {
  children?: ReactNode;
  /** Style of the outer view. */
  style?: StyleProp<ViewStyle>;
  /** Style of the scrolling content. */
  contentContainerStyle?: StyleProp<ViewStyle>;
  /** Edges given the safe-area inset as padding. */
  safeAreaEdges?: ExtendedEdge[];
  backgroundColor?: string;
  statusBarStyle?: StatusBarStyle;
  /** Distance kept between a focused input and the keyboard. */
  keyboardBottomOffset?: number;
}

type ScrollableNode = HTMLElement;

function scrollableNode(ref: RefObject<View | null>): ScrollableNode | null {
  const node: unknown = ref.current;
  return node instanceof HTMLElement ? node : null;
}

/** Scrolls the area so that the focused input sits `offset` points above the keyboard. */
function keepFocusedInputVisible(node: ScrollableNode, offset: number): void {
  const focused = document.activeElement;
  if (!(focused instanceof HTMLElement) || !node.contains(focused)) return;
  const viewport = window.visualViewport;
  const visibleBottom = Math.min(
    node.getBoundingClientRect().bottom,
    viewport ? viewport.offsetTop + viewport.height : window.innerHeight,
  );
  const overlap = focused.getBoundingClientRect().bottom + offset - visibleBottom;
  if (overlap > 0) node.scrollTop += overlap;
}

/** Scrolls back to the top when the tab showing this screen is pressed again. */
function useScrollToTopOnTabPress(ref: RefObject<View | null>): void {
  const navigation = useContext(NavigationContext);
  const route = useContext(NavigationRouteContext);

  useEffect(() => {
    if (!navigation) return;
    const unsubscribers: (() => void)[] = [];
    let current: typeof navigation | undefined = navigation;
    while (current) {
      if (current.getState()?.type === "tab") {
        const isTabScreen = current === navigation;
        unsubscribers.push(
          // biome-ignore lint/suspicious/noExplicitAny: the tab event is not part of the generic type
          (current as any).addListener("tabPress", (event: { defaultPrevented?: boolean }) => {
            const isFirst = isTabScreen || navigation.getState()?.routes[0]?.key === route?.key;
            if (!navigation.isFocused() || !isFirst) return;
            requestAnimationFrame(() => {
              if (!event.defaultPrevented) scrollToTop(ref.current, true);
            });
          }),
        );
      }
      current = current.getParent();
    }
    return () => {
      for (const unsubscribe of unsubscribers) unsubscribe();
    };
  }, [navigation, route?.key, ref]);
}

/** The scrolling screen container: safe-area padding, keyboard avoidance and keyboard-aware scrolling. */
export function Screen(props: ScreenProps) {
  const {
    children,
    style,
    contentContainerStyle,
    safeAreaEdges,
    backgroundColor = colors.background,
    statusBarStyle = "dark-content",
    keyboardBottomOffset = DEFAULT_BOTTOM_OFFSET,
  } = props;
  const $safeArea = useSafeAreaInsetsStyle(safeAreaEdges);
  const keyboard = useKeyboardState();
  const scrollRef = useRef<View>(null);
  useScrollToTopOnTabPress(scrollRef);

  useEffect(() => {
    const node = scrollableNode(scrollRef);
    if (!node) return;
    if (keyboard.isVisible) keepFocusedInputVisible(node, keyboardBottomOffset);
    const onFocus = () => {
      if (keyboard.isVisible) keepFocusedInputVisible(node, keyboardBottomOffset);
    };
    node.addEventListener("focusin", onFocus);
    return () => node.removeEventListener("focusin", onFocus);
  }, [keyboard.isVisible, keyboardBottomOffset]);

  return (
    <View style={[$containerStyle, { backgroundColor }, $safeArea, style]}>
      <StatusBar barStyle={statusBarStyle} />
      <View style={[$containerStyle, keyboard.isVisible && { paddingBottom: keyboard.height }]}>
        {/* Taps on controls work while the keyboard is open: nothing here dismisses it. */}
        <ScrollArea
          ref={scrollRef}
          style={$outerStyle}
          contentContainerStyle={[$innerStyle, contentContainerStyle]}
        >
          {children}
        </ScrollArea>
      </View>
    </View>
  );
}

const $containerStyle: ViewStyle = { flex: 1, height: "100%", width: "100%" };
const $outerStyle: ViewStyle = { flex: 1, height: "100%", width: "100%" };
const $innerStyle: ViewStyle = { justifyContent: "flex-start", alignItems: "stretch" };
