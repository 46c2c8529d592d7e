import { customFontsToLoad, type FontToLoad } from "@/theme/typography";

/** How long the start-up waits for the font files before drawing with fallback faces. */
export const FONT_LOAD_TIMEOUT_MS = 4000;

/**
 * Registers each face under its family name and waits for all of them. Resolves true when every
 * face loaded, false when one failed, fonts are not supported or the time ran out. Never rejects.
 */
export function loadFonts(
  fonts: Record<string, FontToLoad> = customFontsToLoad,
  timeoutMs: number = FONT_LOAD_TIMEOUT_MS,
): Promise<boolean> {
  if (typeof FontFace === "undefined" || typeof document === "undefined" || !document.fonts) {
    return Promise.resolve(false);
  }
  const loads = Object.entries(fonts).map(async ([family, { url, weight }]) => {
    const face = new FontFace(family, `url(${JSON.stringify(url)}) format("woff2")`, {
      weight: String(weight),
      style: "normal",
      display: "swap",
    });
    document.fonts.add(face);
    await face.load();
  });
  const all = Promise.all(loads).then(
    () => true,
    () => false,
  );
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => resolve(false), timeoutMs);
  });
  return Promise.race([all, timeout]).finally(() => clearTimeout(timer));
}
