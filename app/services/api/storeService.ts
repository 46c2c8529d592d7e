/** Store endpoints (answers under the body's `data`). */

import type { Category, StoreMenuOverride, StoreMenuOverrideBody } from "@/models/catalogue";
import { type IntentKey, keyHeader } from "@/models/intentKey";
import type { BusinessHours, Store, StoreUser } from "@/models/store";
import { api, apiPath, endpoint } from "@/services/api/api";

export type { BusinessHours, ClosedDate, Store, StoreUser } from "@/models/store";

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
  return endpoint<Store[]>(api.get(apiPath`/stores`));
}

export function getStore(id: string): Promise<Store> {
  return endpoint<Store>(api.get(apiPath`/stores/${id}`));
}

export function createStore(body: StoreBody, key: IntentKey): Promise<Store> {
  return endpoint<Store>(api.post(apiPath`/stores`, storeBody(body), keyHeader(key)));
}

export function updateStore(id: string, body: StoreBody): Promise<Store> {
  return endpoint<Store>(api.patch(apiPath`/stores/${id}`, storeBody(body)));
}

export function deleteStore(id: string): Promise<void> {
  return endpoint(api.delete(apiPath`/stores/${id}`), "none");
}

export function upsertStoreBusinessHours(id: string, hours: BusinessHours[]): Promise<unknown> {
  return endpoint<unknown>(api.put(apiPath`/stores/${id}/hours`, { hours }));
}

export function addStoreClosedDate(
  id: string,
  date: string,
  reason: string,
  key: IntentKey,
): Promise<unknown> {
  return endpoint<unknown>(api.post(apiPath`/stores/${id}/closed-dates`, { date, reason }, keyHeader(key)));
}

export function removeStoreClosedDate(id: string, date: string): Promise<void> {
  return endpoint(api.delete(apiPath`/stores/${id}/closed-dates/${date}`), "none");
}

/** The stores the signed-in user may use (inactive ones included). */
export function getMyStores(): Promise<Store[]> {
  return endpoint<Store[]>(api.get(apiPath`/stores/me`)).then((list) => list ?? []);
}

export function getStoreUsers(id: string): Promise<StoreUser[]> {
  return endpoint<StoreUser[]>(api.get(apiPath`/stores/${id}/users`));
}

export function addUserToStore(id: string, userId: string): Promise<unknown> {
  return endpoint<unknown>(api.post(apiPath`/stores/${id}/users`, { userId }));
}

export function removeUserFromStore(id: string, userId: string): Promise<void> {
  return endpoint(api.delete(apiPath`/stores/${id}/users/${userId}`), "none");
}

/** The store's menu with its own prices and availability laid over the catalogue. */
export function getStoreMenu(id: string): Promise<Category[]> {
  return endpoint<Category[]>(api.get(apiPath`/stores/${id}/menu`)).then((menu) => menu ?? []);
}

export function getStoreMenuOverrides<T = unknown>(id: string): Promise<T> {
  return endpoint<T>(api.get(apiPath`/stores/${id}/menu/overrides`));
}

export function upsertStoreMenuOverride(
  storeId: string,
  itemId: string,
  body: StoreMenuOverrideBody,
): Promise<StoreMenuOverride> {
  return endpoint<StoreMenuOverride>(api.patch(apiPath`/stores/${storeId}/menu/${itemId}`, body));
}

export function deleteStoreMenuOverride(storeId: string, itemId: string): Promise<void> {
  return endpoint(api.delete(apiPath`/stores/${storeId}/menu/${itemId}`), "none");
}

export function getMenuItemStoreOverrides(itemId: string): Promise<StoreMenuOverride[]> {
  return endpoint<StoreMenuOverride[]>(api.get(apiPath`/stores/menu-items/${itemId}/overrides`));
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
