/**
 * The brand name: one page-wide text, "Caisse" at start, set from the organisation of the session
 * and from the settings' restaurant name. The last non-blank name wins; logout keeps it.
 */
import { createPageValue } from "./pageValue";

export const DEFAULT_BRAND_NAME = "Caisse";

const current = createPageValue(DEFAULT_BRAND_NAME);

export const brandName = current.get;

/** Keeps the trimmed name when it is not empty; an absent or blank name is ignored. */
export function setBrandName(name: string | null | undefined): void {
  if (typeof name !== "string") return;
  const trimmed = name.trim();
  if (trimmed !== "") current.set(trimmed);
}

/** The brand name, redrawing the caller when it changes. */
export const useBrandName = current.use;
