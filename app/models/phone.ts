/**
 * International phone numbers as the loyalty screen types them: a dial code from the table below
 * followed by up to 15 local digits ("+261" and nine digits for a Malagasy mobile).
 */

export interface CountryCode {
  code: string;
  flag: string;
  name: string;
}

/** The picker's rows, in the order shown; "+1" stands twice (USA / Canada, then Canada). */
export const COUNTRY_CODES: readonly CountryCode[] = [
  { code: "+261", flag: "🇲🇬", name: "Madagascar" },
  { code: "+33", flag: "🇫🇷", name: "France" },
  { code: "+262", flag: "🇷🇪", name: "Réunion" },
  { code: "+269", flag: "🇰🇲", name: "Comores" },
  { code: "+32", flag: "🇧🇪", name: "Belgique" },
  { code: "+41", flag: "🇨🇭", name: "Suisse" },
  { code: "+1", flag: "🇺🇸", name: "USA / Canada" },
  { code: "+971", flag: "🇦🇪", name: "Émirats arabes unis" },
  { code: "+966", flag: "🇸🇦", name: "Arabie Saoudite" },
  { code: "+974", flag: "🇶🇦", name: "Qatar" },
  { code: "+965", flag: "🇰🇼", name: "Koweït" },
  { code: "+973", flag: "🇧🇭", name: "Bahreïn" },
  { code: "+968", flag: "🇴🇲", name: "Oman" },
  { code: "+44", flag: "🇬🇧", name: "Royaume-Uni" },
  { code: "+49", flag: "🇩🇪", name: "Allemagne" },
  { code: "+34", flag: "🇪🇸", name: "Espagne" },
  { code: "+39", flag: "🇮🇹", name: "Italie" },
  { code: "+351", flag: "🇵🇹", name: "Portugal" },
  { code: "+1", flag: "🇨🇦", name: "Canada" },
  { code: "+61", flag: "🇦🇺", name: "Australie" },
  { code: "+81", flag: "🇯🇵", name: "Japon" },
  { code: "+86", flag: "🇨🇳", name: "Chine" },
  { code: "+91", flag: "🇮🇳", name: "Inde" },
  { code: "+27", flag: "🇿🇦", name: "Afrique du Sud" },
  { code: "+230", flag: "🇲🇺", name: "Maurice" },
  { code: "+248", flag: "🇸🇨", name: "Seychelles" },
  { code: "+243", flag: "🇨🇩", name: "Congo (RDC)" },
  { code: "+225", flag: "🇨🇮", name: "Côte d'Ivoire" },
  { code: "+221", flag: "🇸🇳", name: "Sénégal" },
  { code: "+212", flag: "🇲🇦", name: "Maroc" },
  { code: "+213", flag: "🇩🇿", name: "Algérie" },
  { code: "+216", flag: "🇹🇳", name: "Tunisie" },
  { code: "+20", flag: "🇪🇬", name: "Égypte" },
];

/** The most local digits a number keeps. */
export const MAX_LOCAL_DIGITS = 15;

/** The fewest digits (dial code included) a customer's phone may hold. */
export const MIN_PHONE_DIGITS = 7;

export const INITIAL_PHONE = "+261";

const digitsOf = (text: string) => text.replace(/\D/g, "");

/** The first row, in table order, whose code begins the value; Madagascar when none does. */
export function countryOf(value: string): CountryCode {
  return COUNTRY_CODES.find((row) => value.startsWith(row.code)) ?? COUNTRY_CODES[0];
}

/** The digits after the current country's code (every digit when the value does not begin with it). */
export function localDigits(value: string): string {
  const country = countryOf(value);
  return value.startsWith(country.code) ? digitsOf(value.slice(country.code.length)) : digitsOf(value);
}

/** The digits by pairs: "341234567" shows "34 12 34 56 7". Every digit is shown. */
export function groupPairs(digits: string): string {
  return digits.replace(/(\d{2})(?=\d)/g, "$1 ");
}

/** The value after an edit of the digits field: its digits only, at most 15, after the current code. */
export function editLocalDigits(value: string, typed: string): string {
  return countryOf(value).code + digitsOf(typed).slice(0, MAX_LOCAL_DIGITS);
}

/**
 * The value after an edit of the digits field that was showing `before`. A whole number pasted
 * with its leading "+" ("+33 6 12 34 56 78") chooses the country of its dial code when the table
 * has it; a "+" typed among the digits is only dropped.
 */
export function editPhone(value: string, before: string, typed: string): string {
  const pasted = typed.length > before.length + 1 && typed.trimStart().startsWith("+");
  if (pasted) {
    const international = `+${digitsOf(typed)}`;
    const row = COUNTRY_CODES.find((r) => international.startsWith(r.code));
    if (row) return row.code + international.slice(row.code.length, row.code.length + MAX_LOCAL_DIGITS);
  }
  return editLocalDigits(value, typed);
}

/** The value after choosing a row of the picker: its code, then the digits already typed. */
export function chooseCountry(value: string, row: CountryCode): string {
  return row.code + localDigits(value);
}

/** The rows whose lower-cased name holds the search text, or whose code holds it; all when empty. */
export function searchCountries(search: string): CountryCode[] {
  const needle = search.toLowerCase();
  if (needle === "") return [...COUNTRY_CODES];
  return COUNTRY_CODES.filter((row) => row.name.toLowerCase().includes(needle) || row.code.includes(needle));
}

/** True when the trimmed value holds at least seven digits, the dial code's included. */
export function isAcceptablePhone(value: string): boolean {
  return digitsOf(value.trim()).length >= MIN_PHONE_DIGITS;
}
