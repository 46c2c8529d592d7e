// The web toolkit's own way to mount a root (react-native's types do not list it): a React root on
// the element, with the toolkit's style sheet set up for the element's document first.
declare module "react-native-web" {
  import type { ReactElement } from "react";
  export function render(element: ReactElement, root: Element): unknown;
  // The style sheet's text as rendered so far (also where no page exists, as at build time).
  export const StyleSheet: { getSheet(): { id: string; textContent: string } };
}

// The toolkit's colour parser: a CSS colour text as 0xRRGGBBAA, or null when it is none.
declare module "@react-native/normalize-colors" {
  export default function normalizeColor(color: unknown): number | null;
}
