/**
 * Reading a number a person typed: every blank is removed (the plain space, U+00A0 and U+202F that
 * the French grouping writes, tabs), the first "," becomes ".", and what remains must be a plain
 * decimal number ("48 500", "2,5", "-3", ".5"). Anything else gives no number.
 */

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)$/;

/** The number of the text, or null when it is blank or does not read as a finite decimal number. */
export function readTypedNumber(text: string | null | undefined): number | null {
  const compact = (text ?? "").replace(/\s/gu, "").replace(",", ".");
  if (!DECIMAL.test(compact)) return null;
  const value = Number(compact);
  return Number.isFinite(value) ? value : null;
}

/** True when the text holds nothing but blanks. */
export function isBlankText(text: string | null | undefined): boolean {
  return (text ?? "").replace(/\s/gu, "") === "";
}
