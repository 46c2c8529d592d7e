import type { FlexStyle } from "react-native";
import { type Edge as InsetEdge, useSafeAreaInsets } from "react-native-safe-area-context";

export type ExtendedEdge = InsetEdge | "start" | "end";

const propertySuffix = { top: "Top", bottom: "Bottom", left: "Left", right: "Right" } as const;
const edgeInset: Record<ExtendedEdge, InsetEdge> = {
  top: "top",
  bottom: "bottom",
  left: "left",
  right: "right",
  start: "left",
  end: "right",
};

export type SafeAreaInsetsStyle<P extends "padding" | "margin" = "padding"> = Pick<
  FlexStyle,
  `${P}${(typeof propertySuffix)[InsetEdge]}`
>;

/** A style giving each listed edge the window's safe-area inset as padding (or margin). */
export function useSafeAreaInsetsStyle<P extends "padding" | "margin" = "padding">(
  safeAreaEdges: ExtendedEdge[] = [],
  property: P = "padding" as P,
): SafeAreaInsetsStyle<P> {
  const insets = useSafeAreaInsets();
  const style: Record<string, number> = {};
  for (const edge of safeAreaEdges) {
    const inset = edgeInset[edge];
    style[`${property}${propertySuffix[inset]}`] = insets[inset];
  }
  return style as SafeAreaInsetsStyle<P>;
}
