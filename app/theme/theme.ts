import { colors } from "./colors";
import { spacing } from "./spacing";
import { timing } from "./timing";
import type { Theme, ThemedStyleInput } from "./types";
import { typography } from "./typography";

/** The interface always uses the light theme. */
export const lightTheme: Theme = { colors, spacing, typography, timing, isDark: false };

/**
 * Turns one style, one style function or a (nested) list of them into one style: lists are
 * flattened, functions are called with the theme, and results are merged left to right.
 */
export function themed<T>(input: ThemedStyleInput<T>, theme: Theme = lightTheme): T {
  const out: Record<string, unknown> = {};
  const visit = (item: unknown): void => {
    if (item === null || item === undefined || item === false) return;
    if (Array.isArray(item)) {
      for (const child of item) visit(child);
      return;
    }
    if (typeof item === "function") {
      visit((item as (t: Theme) => unknown)(theme));
      return;
    }
    if (typeof item === "object") Object.assign(out, item);
  };
  visit(input);
  return out as T;
}
