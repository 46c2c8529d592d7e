/**
 * Which build-time drawing of the sign-in the entry document shows while the first script loads,
 * or null for none. It runs inline in the entry document, before anything else of the page, so it
 * is written on its own: no imports, no names from outside, only what a page has at that point.
 *
 * The drawing is shown only where the first screen the interface draws is certain to be that
 * sign-in, drawn the same: no session stored (a stored one is restored to the signed-in screens),
 * no e-mail left typed (the form would not show its "required" text), and an address that opens
 * the sign-in. Its language is the one the translations will start in.
 */
export function startupShellLanguage(
  stored: { languageTag: string | null; refreshToken: string | null; authEmail: string | null },
  deviceTags: readonly string[],
  pathname: string,
  languages: readonly string[],
): string | null {
  if (stored.refreshToken || stored.authEmail) return null;
  if (pathname.replace(/\/+$/, "") === "/register") return null;
  const base = (tag: string | null | undefined) => (tag ? tag.split("-")[0] : "");
  if (stored.languageTag) {
    const chosen = base(stored.languageTag);
    return languages.indexOf(chosen) >= 0 ? chosen : languages[0];
  }
  for (const tag of deviceTags) {
    if (typeof tag === "string" && languages.indexOf(base(tag)) >= 0) return base(tag);
  }
  return languages[0];
}
