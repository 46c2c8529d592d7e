/** Store endpoints (answers under the body's `data`). */
import type { UserRole } from "@/models/auth";
import type { Category, StoreMenuOverride, StoreMenuOverrideBody } from "@/models/catalogue";
import { api } from "@/services/api/api";
import { checked, dataOf } from "@/services/api/dataEnvelope";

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

export interface StoreBody {
  name: string;
  address?: string;
  phone?: string;
  openingHours?: string;
}

function storeBody(body: StoreBody): StoreBody {
  const { name, address, phone, openingHours } = body;
  return { name, address, phone, openingHours };
}

export function listStores(): Promise<Store[]> {
  return dataOf<Store[]>(api.get("/stores"));
}

export function getStore(id: string): Promise<Store> {
  return dataOf<Store>(api.get(`/stores/${id}`));
}

export function createStore(body: StoreBody): Promise<Store> {
  return dataOf<Store>(api.post("/stores", storeBody(body)));
}

export function updateStore(id: string, body: StoreBody): Promise<Store> {
  return dataOf<Store>(api.patch(`/stores/${id}`, storeBody(body)));
}

export function deleteStore(id: string): Promise<void> {
  return checked(api.delete(`/stores/${id}`));
}

export function upsertStoreBusinessHours(id: string, hours: BusinessHours[]): Promise<unknown> {
  return dataOf<unknown>(api.put(`/stores/${id}/hours`, { hours }));
}

export function addStoreClosedDate(id: string, date: string, reason: string): Promise<unknown> {
  return dataOf<unknown>(api.post(`/stores/${id}/closed-dates`, { date, reason }));
}

export function removeStoreClosedDate(id: string, date: string): Promise<void> {
  return checked(api.delete(`/stores/${id}/closed-dates/${date}`));
}

/** The stores the signed-in user may use (inactive ones included). */
export function getMyStores(): Promise<Store[]> {
  return dataOf<Store[]>(api.get("/stores/me")).then((list) => list ?? []);
}

export function getStoreUsers(id: string): Promise<StoreUser[]> {
  return dataOf<StoreUser[]>(api.get(`/stores/${id}/users`));
}

export function addUserToStore(id: string, userId: string): Promise<unknown> {
  return dataOf<unknown>(api.post(`/stores/${id}/users`, { userId }));
}

export function removeUserFromStore(id: string, userId: string): Promise<void> {
  return checked(api.delete(`/stores/${id}/users/${userId}`));
}

/** The store's menu with its own prices and availability laid over the catalogue. */
export function getStoreMenu(id: string): Promise<Category[]> {
  return dataOf<Category[]>(api.get(`/stores/${id}/menu`)).then((menu) => menu ?? []);
}

export function getStoreMenuOverrides<T = unknown>(id: string): Promise<T> {
  return dataOf<T>(api.get(`/stores/${id}/menu/overrides`));
}

export function upsertStoreMenuOverride(
  storeId: string,
  itemId: string,
  body: StoreMenuOverrideBody,
): Promise<StoreMenuOverride> {
  return dataOf<StoreMenuOverride>(api.patch(`/stores/${storeId}/menu/${itemId}`, body));
}

export function deleteStoreMenuOverride(storeId: string, itemId: string): Promise<void> {
  return checked(api.delete(`/stores/${storeId}/menu/${itemId}`));
}

export function getMenuItemStoreOverrides(itemId: string): Promise<StoreMenuOverride[]> {
  return dataOf<StoreMenuOverride[]>(api.get(`/stores/menu-items/${itemId}/overrides`));
}

export const storeService = {
  listStores,
  getStore,
  createStore,
  updateStore,
  deleteStore,
  upsertStoreBusinessHours,
  addStoreClosedDate,
  removeStoreClosedDate,
  getMyStores,
  getStoreUsers,
  addUserToStore,
  removeUserFromStore,
  getStoreMenu,
  getStoreMenuOverrides,
  upsertStoreMenuOverride,
  deleteStoreMenuOverride,
  getMenuItemStoreOverrides,
};
