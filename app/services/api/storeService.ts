/** Store endpoints (answers under the body's `data`). */
import type { StoreMenuOverride, StoreMenuOverrideBody } from "@/models/catalogue";
import { api, type DataEnvelope, unwrap, unwrapData } from "./api";

export async function getMenuItemStoreOverrides(itemId: string): Promise<StoreMenuOverride[]> {
  return unwrapData(
    await api.get<DataEnvelope<StoreMenuOverride[]>>(`/stores/menu-items/${itemId}/overrides`),
  );
}

export async function upsertStoreMenuOverride(
  storeId: string,
  itemId: string,
  body: StoreMenuOverrideBody,
): Promise<StoreMenuOverride> {
  return unwrapData(
    await api.patch<DataEnvelope<StoreMenuOverride>>(`/stores/${storeId}/menu/${itemId}`, body),
  );
}

export async function deleteStoreMenuOverride(storeId: string, itemId: string): Promise<void> {
  unwrap(await api.delete(`/stores/${storeId}/menu/${itemId}`));
}

export const storeService = {
  getMenuItemStoreOverrides,
  upsertStoreMenuOverride,
  deleteStoreMenuOverride,
};
