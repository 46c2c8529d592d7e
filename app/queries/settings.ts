/**
 * The organisation's settings and what the settings screen shows beside them: the accounts, the
 * stores with their team, the advertisement slides and the WhatsApp link; and their writes.
 */
import {
  createAd,
  createUser,
  deleteAd,
  getConfig,
  getHistory,
  getStats,
  getWhatsappQr,
  getWhatsappStatus,
  listAds,
  listCustomers,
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

/** The organisation's settings record (`usePym` makes its restaurant's name the brand shown). */
export type { UserCreateBody } from "@/services/api/pymService";

export const configQuery = serverQuery(["config"], () => getConfig().then((config) => config ?? null));
/** The organisation's accounts (administrators). */
export const usersQuery = serverQuery(["users"], () => listUsers().then((users) => users ?? []));
/** The loyalty customers, and for administrators the loyalty counters and audit log. */
export const customersQuery = serverQuery(["customers"], () => listCustomers().then((list) => list ?? []));
export const loyaltyStatsQuery = serverQuery(["loyalty", "stats"], () => getStats());
export const loyaltyHistoryQuery = serverQuery(["loyalty", "history"], () => getHistory());

export const adsQuery = serverQuery(["ads"], () => listAds().then((ads) => ads ?? []));

export const storesQuery = serverQuery(["stores"], () => listStores().then((stores) => stores ?? []));
export const storeQuery = (storeId: string) => serverQuery(["stores", storeId], () => getStore(storeId));
export const storeUsersQuery = (storeId: string) =>
  serverQuery(["stores", storeId, "users"], () => getStoreUsers(storeId).then((users) => users ?? []));

/** The WhatsApp link as the settings show it: its state, and its QR code while one waits to be scanned. */
export interface WhatsappLinkState {
  status: string;
  qr: string | null;
}

export const whatsappLinkQuery = serverQuery(["whatsapp", "link"], async (): Promise<WhatsappLinkState> => {
  const link = await getWhatsappStatus();
  const qr = link.qrReady ? (await getWhatsappQr()).qrDataUrl : null;
  return { status: link.status, qr };
});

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
