import { useIsFocused } from "@react-navigation/native";
import { type ComponentType, type ReactNode, useLayoutEffect, useRef } from "react";
import { View } from "react-native";

/**
 * Holds one tab's screen. On the web every tab stays in the page, the hidden ones only moved behind
 * the shown one; a tab that is not shown is made inert, so the keyboard (Tab, a field's focus) never
 * reaches its fields and nothing there can be pressed.
 */
export function TabScene({ children }: { children: ReactNode }) {
  const focused = useIsFocused();
  const ref = useRef<View>(null);
  useLayoutEffect(() => {
    const node = ref.current as unknown as Partial<Element> | null;
    if (typeof node?.setAttribute !== "function" || typeof node.removeAttribute !== "function") return;
    if (focused) node.removeAttribute("inert");
    else node.setAttribute("inert", "");
  }, [focused]);
  return (
    <View ref={ref} style={$scene}>
      {children}
    </View>
  );
}

const $scene = { flex: 1 };

/** The tab's component drawn inside its `TabScene`. */
export function inTabScene<P extends object>(Screen: ComponentType<P>): ComponentType<P> {
  function Scene(props: P) {
    return (
      <TabScene>
        <Screen {...props} />
      </TabScene>
    );
  }
  Scene.displayName = `TabScene(${Screen.displayName ?? Screen.name ?? "Screen"})`;
  return Scene;
}
