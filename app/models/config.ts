/** The organisation's settings record and the loyalty figures loaded with it. */

/** The settings of one organisation; keys in the order the save sends them. */
export interface Config {
  restaurantName: string;
  rewardThreshold: number;
  whatsappTemplate: string;
  purchaseTemplate?: string;
  rewardTemplate?: string;
  whatsappDailyLimit?: number;
  rewardLabel: string;
  qrInstructions: string;
  brandPrimaryColor: string;
  brandAccentColor: string;
  cardBackgroundImageUrl?: string;
  logoUrl?: string;
  siteBackgroundUrl?: string;
  monthlyReminderEnabled?: boolean;
  monthlyReminderTemplate?: string;
  krvWhatsappNumber?: string;
  loyaltyAutoEnabled?: boolean;
  deliveryFee?: number;
  minimumDeliveryAmount?: number;
  tableGraceMinutes?: number;
  tableMinimumMinutes?: number;
  tableLongSessionThreshold?: number;
  tableLongSessionDurationMinutes?: number;
  /** Read only: never sent by the interface. */
  defaultStoreId?: string;
}

/** The 23 fields a save sends, in order (never `defaultStoreId`). */
export type ConfigUpdateBody = Required<Omit<Config, "defaultStoreId">>;

/** The value each field takes when no settings are loaded or the field is absent (missing or null). */
export const CONFIG_DEFAULTS: ConfigUpdateBody = {
  restaurantName: "",
  rewardThreshold: 10,
  whatsappTemplate: "",
  purchaseTemplate: "",
  rewardTemplate: "",
  whatsappDailyLimit: 20,
  rewardLabel: "",
  qrInstructions: "",
  brandPrimaryColor: "#A33B20",
  brandAccentColor: "#F5D7A1",
  cardBackgroundImageUrl: "",
  logoUrl: "",
  siteBackgroundUrl: "",
  monthlyReminderEnabled: false,
  monthlyReminderTemplate: "",
  krvWhatsappNumber: "",
  loyaltyAutoEnabled: false,
  deliveryFee: 0,
  minimumDeliveryAmount: 0,
  tableGraceMinutes: 10,
  tableMinimumMinutes: 30,
  tableLongSessionThreshold: 30000,
  tableLongSessionDurationMinutes: 120,
};

export const CONFIG_FIELDS = Object.keys(CONFIG_DEFAULTS) as (keyof ConfigUpdateBody)[];

/** The settings with every absent field at its default, in the order of a save. */
export function withConfigDefaults(config: Partial<Config> | null | undefined): ConfigUpdateBody {
  const out = {} as Record<keyof ConfigUpdateBody, unknown>;
  for (const field of CONFIG_FIELDS) {
    const value = config?.[field];
    out[field] = value === undefined || value === null ? CONFIG_DEFAULTS[field] : value;
  }
  return out as ConfigUpdateBody;
}

export interface LoyaltyStats {
  customers: number;
  cards: number;
  purchases: number;
  rewards: number;
  auditEvents: number;
}

export interface LoyaltyHistoryEntry {
  id: string;
  action: string;
  resourceType: string;
  user?: { fullName: string };
}

export interface LoyaltyHistory {
  logs: LoyaltyHistoryEntry[];
}

/** One advertisement slide shown in a popup when the public site opens. */
export interface AdSlide {
  id: string;
  mediaUrl: string;
  mediaType: "IMAGE" | "VIDEO";
  sortOrder: number;
}
