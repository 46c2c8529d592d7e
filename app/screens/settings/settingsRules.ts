/**
 * Pure rules of the settings screen: which sections a user is given, the form of the organisation's
 * settings and the body a save sends (only the fields that differ from the loaded record).
 */
import type { FeatureKey, UserRole } from "@/models/auth";
import { type Config, type ConfigUpdateBody, withConfigDefaults } from "@/models/config";
import { isBlankText, readTypedNumber } from "@/utils/typedNumber";

export type SectionKey =
  | "lang"
  | "restaurant"
  | "billard"
  | "whatsapp"
  | "printer"
  | "ads"
  | "accounts"
  | "stores"
  | "activeStore"
  | "metrics";

export interface SectionGateInput {
  role: UserRole | null | undefined;
  hasFeature: (key: FeatureKey) => boolean;
  hasActiveStore: boolean;
}

const SECTION_ORDER: readonly { key: SectionKey; shown: (input: SectionGateInput) => boolean }[] = [
  { key: "lang", shown: () => true },
  { key: "restaurant", shown: () => true },
  { key: "billard", shown: (i) => i.hasActiveStore },
  { key: "whatsapp", shown: (i) => i.role === "ADMIN" && i.hasFeature("whatsapp") },
  { key: "printer", shown: () => true },
  { key: "ads", shown: (i) => i.role === "ADMIN" },
  { key: "accounts", shown: (i) => i.role === "ADMIN" },
  { key: "stores", shown: (i) => i.role === "ADMIN" },
  { key: "activeStore", shown: () => true },
  { key: "metrics", shown: (i) => i.role === "ADMIN" },
];

/** The sections (and the active store row) shown to this user, from top to bottom. */
export function visibleSections(input: SectionGateInput): SectionKey[] {
  return SECTION_ORDER.filter((s) => s.shown(input)).map((s) => s.key);
}

type NumberField =
  | "rewardThreshold"
  | "whatsappDailyLimit"
  | "deliveryFee"
  | "minimumDeliveryAmount"
  | "tableGraceMinutes"
  | "tableMinimumMinutes"
  | "tableLongSessionThreshold"
  | "tableLongSessionDurationMinutes";
type FlagField = "monthlyReminderEnabled" | "loyaltyAutoEnabled";

export const NUMBER_FIELDS: readonly NumberField[] = [
  "rewardThreshold",
  "whatsappDailyLimit",
  "deliveryFee",
  "minimumDeliveryAmount",
  "tableGraceMinutes",
  "tableMinimumMinutes",
  "tableLongSessionThreshold",
  "tableLongSessionDurationMinutes",
];
const FLAG_FIELDS: readonly FlagField[] = ["monthlyReminderEnabled", "loyaltyAutoEnabled"];

/** The French name of each number field, as its label reads. */
export const NUMBER_FIELD_LABELS: Record<NumberField, string> = {
  rewardThreshold: "Seuil récompense",
  whatsappDailyLimit: "Plafond messages/jour",
  deliveryFee: "Frais de livraison (Ar)",
  minimumDeliveryAmount: "Montant minimum livraison (Ar)",
  tableGraceMinutes: "Tolérance dépassement (min)",
  tableMinimumMinutes: "Durée minimum facturée (min)",
  tableLongSessionThreshold: "Seuil commande longue session (Ar)",
  tableLongSessionDurationMinutes: "Durée estimée longue session (min)",
};

/** The value a number field sends when it is left empty or reads as 0. */
const EMPTY_OR_ZERO_SENDS: Partial<Record<NumberField, number>> = { whatsappDailyLimit: 20 };

/** Every field as the form edits it: numbers as text, the two switches as booleans. */
export type ConfigForm = { [K in keyof ConfigUpdateBody]: K extends FlagField ? boolean : string };

const isFlag = (key: string): key is FlagField => (FLAG_FIELDS as readonly string[]).includes(key);
const isNumber = (key: string): key is NumberField => (NUMBER_FIELDS as readonly string[]).includes(key);

/** The form filled from the loaded settings, each absent field at its default. */
export function configToForm(config: Config | null | undefined): ConfigForm {
  const full = withConfigDefaults(config);
  const form = {} as Record<string, string | boolean>;
  for (const [key, value] of Object.entries(full)) {
    form[key] = isFlag(key) ? Boolean(value) : String(value);
  }
  return form as ConfigForm;
}

export type ConfigSavePlan =
  | { kind: "send"; body: Partial<ConfigUpdateBody> }
  | { kind: "unchanged" }
  | { kind: "invalid"; message: string };

/**
 * What a save sends: the fields whose value differs from the loaded settings (with their defaults),
 * texts exactly as typed. An empty or 0 daily message cap sends 20; any other number field that does
 * not read as a number stops the whole save, and no substitute value is sent in its place.
 */
export function planConfigSave(form: ConfigForm, loaded: Config): ConfigSavePlan {
  const baseline = withConfigDefaults(loaded) as Record<string, unknown>;
  const body: Record<string, unknown> = {};
  for (const [key, raw] of Object.entries(form)) {
    let value: unknown = raw;
    if (isNumber(key)) {
      const fallback = EMPTY_OR_ZERO_SENDS[key];
      const read = fallback !== undefined && isBlankText(raw as string) ? 0 : readTypedNumber(raw as string);
      if (read === null)
        return { kind: "invalid", message: `Nombre illisible : ${NUMBER_FIELD_LABELS[key]}` };
      value = read === 0 && fallback !== undefined ? fallback : read;
    }
    if (value !== baseline[key]) body[key] = value;
  }
  if (Object.keys(body).length === 0) return { kind: "unchanged" };
  return { kind: "send", body: body as Partial<ConfigUpdateBody> };
}

/**
 * The form once a newer settings record has come: each field the user left as the previous record
 * had it takes the new record's value, and so does each field still as it was saved (`sent`, the
 * form of the save that this record follows): the record gives it as kept (" 12 " saved reads 12).
 * A field typed since keeps what was typed.
 */
export function refillForm(
  form: ConfigForm,
  previous: Config | null | undefined,
  next: Config | null | undefined,
  sent?: ConfigForm | null,
): ConfigForm {
  const before = configToForm(previous) as Record<string, unknown>;
  const after = configToForm(next) as Record<string, unknown>;
  const typed = form as Record<string, unknown>;
  const saved = (sent ?? null) as Record<string, unknown> | null;
  const merged: Record<string, unknown> = {};
  for (const key of Object.keys(after)) {
    const untouched = typed[key] === before[key] || (saved !== null && typed[key] === saved[key]);
    merged[key] = untouched ? after[key] : typed[key];
  }
  return merged as ConfigForm;
}
