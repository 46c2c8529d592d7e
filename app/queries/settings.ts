/**
 * The organisation's settings and what the settings screen shows beside them: the accounts, the
 * stores with their team, the advertisement slides and the WhatsApp link; and their writes.
 */
import { api, apiPath, endpoint } from "@/services/api/api";
import {
  createAd,
  createUser,
  deleteAd,
  getConfig,
  listAds,
  listUsers,
  patchConfig,
  updateUser,
} from "@/services/api/pymService";
import {
  addStoreClosedDate,
  addUserToStore,
  createStore,
  deleteStore,
  getStore,
  getStoreUsers,
  listStores,
  removeStoreClosedDate,
  removeUserFromStore,
  updateStore,
  upsertStoreBusinessHours,
} from "@/services/api/storeService";
import { serverQuery } from "./core";

export const configQuery = serverQuery(["config"], () => getConfig());
export const usersQuery = serverQuery(["users"], () => listUsers().then((users) => users ?? []));
export const adsQuery = serverQuery(["ads"], () => listAds().then((ads) => ads ?? []));

export const storesQuery = serverQuery(["stores"], () => listStores().then((stores) => stores ?? []));
export const storeQuery = (storeId: string) => serverQuery(["stores", storeId], () => getStore(storeId));
export const storeUsersQuery = (storeId: string) =>
  serverQuery(["stores", storeId, "users"], () => getStoreUsers(storeId).then((users) => users ?? []));

export const whatsappStatusQuery = serverQuery(
  ["whatsapp", "status"],
  (): Promise<{ status: string; qrReady: boolean }> => endpoint(api.get(apiPath`/whatsapp/status`), "result"),
);
export const whatsappQrQuery = serverQuery(
  ["whatsapp", "qr"],
  (): Promise<{ qrDataUrl: string }> => endpoint(api.get(apiPath`/whatsapp/qr`), "result"),
);

export const settingsWrites = {
  patchConfig,
  createUser,
  updateUser,
  createAd,
  deleteAd,
  createStore,
  updateStore,
  deleteStore,
  upsertStoreBusinessHours,
  addStoreClosedDate,
  removeStoreClosedDate,
  addUserToStore,
  removeUserFromStore,
};
