/** Store records: a shop of the organisation, its hours, closed days and staff access. */
import type { UserRole } from "@/models/auth";

/** One weekday of a store: 0 = Sunday … 6 = Saturday, times as "HH:mm". */
export interface BusinessHours {
  dayOfWeek: number;
  isOpen: boolean;
  openTime: string;
  closeTime: string;
}

/** An exceptional closing day ("YYYY-MM-DD", also its key for deletion). */
export interface ClosedDate {
  date: string;
  reason: string;
}

export interface Store {
  id: string;
  name: string;
  address?: string;
  phone?: string;
  openingHours?: string;
  isActive: boolean;
  /** Only in the answer for one store. */
  businessHours?: BusinessHours[];
  /** Only in the answer for one store. */
  closedDates?: ClosedDate[];
  [key: string]: unknown;
}

export interface StoreUser {
  userId: string;
  user?: { fullName: string; email: string; role: UserRole };
}
