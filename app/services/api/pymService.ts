/**
 * The mixed service: one thin function per endpoint. Answers come from the body's `result`, except
 * under "/orders" and "/settings/hours" (the body's `data`) and "/health" (the whole body). Every call
 * may renew the session once on 401; a failure throws the back-end's text.
 */

import type { User } from "@/models/auth";
import type {
  Category,
  CategoryCreateBody,
  CategoryUpdateBody,
  MenuItem,
  MenuItemCreateBody,
  MenuItemUpdateBody,
  ModifierAssignBody,
  ModifierAssignment,
  ModifierGroup,
  ModifierGroupBody,
  ModifierOption,
  ModifierOptionAddBody,
  ModifierOptionUpdateBody,
  PresignedUpload,
} from "@/models/catalogue";
import {
  type AdSlide,
  type Config,
  type ConfigUpdateBody,
  type LoyaltyHistory,
  type LoyaltyStats,
  withConfigDefaults,
} from "@/models/config";
import { type IntentKey, keyHeader } from "@/models/intentKey";
import type { Customer } from "@/models/loyalty";
import { api, apiPath, endpoint } from "./api";
import { preparing } from "./apiErrors";
import { getBootstrapStatus } from "./authService";
import { addItemsToOrder } from "./orderService";
import { getHealth, getPublicMenu } from "./publicService";

export type { BootstrapStatus, Health } from "@/models/health";
// Appending lines to an open order belongs to this module; its body is built with the sale records.
// The bootstrap status is the sign-in screen's, asked through the authentication module; the health
// and the public menu are asked by everybody, signed in or not, through the public module.
export { addItemsToOrder, getBootstrapStatus, getHealth, getPublicMenu };

export interface MenuImageUploadRequest {
  contentType: string;
  /** Omitted when the picker gives no name. */
  fileName?: string;
  target: string;
}

// Catalogue.

export function getMenu(): Promise<Category[]> {
  return endpoint(api.get(apiPath`/menu`), "result");
}

export function createCategory(body: CategoryCreateBody, key: IntentKey): Promise<Category> {
  return endpoint(api.post(apiPath`/menu/categories`, body, keyHeader(key)), "result");
}

export function updateCategory(categoryId: string, body: CategoryUpdateBody): Promise<Category> {
  return endpoint(api.patch(apiPath`/menu/categories/${categoryId}`, body), "result");
}

export function deleteCategory(categoryId: string): Promise<void> {
  return endpoint(api.delete(apiPath`/menu/categories/${categoryId}`), "none");
}

export function createItem(body: MenuItemCreateBody, key: IntentKey): Promise<MenuItem> {
  return endpoint(api.post(apiPath`/menu/items`, body, keyHeader(key)), "result");
}

export function updateItem(itemId: string, body: MenuItemUpdateBody): Promise<MenuItem> {
  return endpoint(api.patch(apiPath`/menu/items/${itemId}`, body), "result");
}

export function deleteItem(itemId: string): Promise<void> {
  return endpoint(api.delete(apiPath`/menu/items/${itemId}`), "none");
}

export function createMenuImageUploadUrl(body: MenuImageUploadRequest): Promise<PresignedUpload> {
  return preparing(endpoint(api.post(apiPath`/menu/uploads/presign`, body), "result"));
}

export function listModifierGroups(): Promise<ModifierGroup[]> {
  return endpoint(api.get(apiPath`/modifiers`), "result");
}

export function createModifierGroup(body: ModifierGroupBody, key: IntentKey): Promise<ModifierGroup> {
  return endpoint(api.post(apiPath`/modifiers`, body, keyHeader(key)), "result");
}

export function updateModifierGroup(groupId: string, body: ModifierGroupBody): Promise<ModifierGroup> {
  return endpoint(api.patch(apiPath`/modifiers/${groupId}`, body), "result");
}

export function deleteModifierGroup(groupId: string): Promise<void> {
  return endpoint(api.delete(apiPath`/modifiers/${groupId}`), "none");
}

export function addModifierOption(
  groupId: string,
  body: ModifierOptionAddBody,
  key: IntentKey,
): Promise<ModifierOption> {
  return endpoint(api.post(apiPath`/modifiers/${groupId}/options`, body, keyHeader(key)), "result");
}

export function updateModifierOption(
  groupId: string,
  optionId: string,
  body: ModifierOptionUpdateBody,
): Promise<ModifierOption> {
  return endpoint(api.patch(apiPath`/modifiers/${groupId}/options/${optionId}`, body), "result");
}

export function deleteModifierOption(groupId: string, optionId: string): Promise<void> {
  return endpoint(api.delete(apiPath`/modifiers/${groupId}/options/${optionId}`), "none");
}

export function assignModifier(itemId: string, body: ModifierAssignBody): Promise<ModifierAssignment> {
  return endpoint(api.post(apiPath`/modifiers/items/${itemId}/assign`, body), "result");
}

export function unassignModifier(itemId: string, groupId: string): Promise<void> {
  return endpoint(api.delete(apiPath`/modifiers/items/${itemId}/assign/${groupId}`), "none");
}

// Organisation settings, accounts and loyalty figures.

/** The WhatsApp link's state; `qrReady` while a QR code waits to be scanned. */
export function getWhatsappStatus(): Promise<{ status: string; qrReady: boolean }> {
  return endpoint(api.get(apiPath`/whatsapp/status`), "result");
}

export function getWhatsappQr(): Promise<{ qrDataUrl: string }> {
  return endpoint(api.get(apiPath`/whatsapp/qr`), "result");
}

export function getConfig(): Promise<Config> {
  return endpoint(api.get(apiPath`/config`), "result");
}

/** Sends the whole settings record: all 23 fields, in their order, absent ones at their default. */
export function updateConfig(body: Partial<ConfigUpdateBody>): Promise<Config> {
  return endpoint(api.patch(apiPath`/config`, withConfigDefaults(body)), "result");
}

/** Sends only the fields given (the ones the person changed); the answer is the whole record. */
export function patchConfig(changes: Partial<ConfigUpdateBody>): Promise<Config> {
  return endpoint(api.patch(apiPath`/config`, changes), "result");
}

export function createHeroVideoUploadUrl(body: unknown): Promise<PresignedUpload> {
  return preparing(endpoint(api.post(apiPath`/config/uploads/hero-video/presign`, body), "result"));
}

export function listUsers(): Promise<User[]> {
  return endpoint(api.get(apiPath`/users`), "result");
}

export interface UserCreateBody {
  fullName: string;
  email: string;
  password: string;
  pinCode?: string;
  role: "ADMIN" | "STAFF";
}

export function createUser(body: UserCreateBody, key: IntentKey): Promise<User> {
  return endpoint(api.post(apiPath`/users`, body, keyHeader(key)), "result");
}

export function updateUser(userId: string, body: { isActive: boolean }): Promise<User> {
  return endpoint(api.patch(apiPath`/users/${userId}`, body), "result");
}

export function listCustomers(): Promise<Customer[]> {
  return endpoint(api.get(apiPath`/loyalty/customers`), "result");
}

export function getStats(): Promise<LoyaltyStats> {
  return endpoint(api.get(apiPath`/loyalty/stats`), "result");
}

export function getHistory(): Promise<LoyaltyHistory> {
  return endpoint(api.get(apiPath`/loyalty/history`), "result");
}

export function getBusinessHours<T = unknown>(): Promise<T> {
  return endpoint(api.get(apiPath`/settings/hours`), "data");
}

export function updateBusinessHours(hours: unknown): Promise<void> {
  return endpoint(api.put(apiPath`/settings/hours`, { hours }), "none");
}

export function addClosedDate(date: string, reason?: string): Promise<void> {
  return endpoint(api.post(apiPath`/settings/closed-dates`, { date, reason }), "none");
}

export function removeClosedDate(id: string): Promise<void> {
  return endpoint(api.delete(apiPath`/settings/closed-dates/${id}`), "none");
}

export function listAds(): Promise<AdSlide[]> {
  return endpoint(api.get(apiPath`/ads`), "result");
}

/** Keys in this order: `mediaUrl`, `mediaType`, `sortOrder`. */
/** POST /ads with the addition's key: added once per key. */
export function createAd(
  body: Pick<AdSlide, "mediaUrl" | "mediaType" | "sortOrder">,
  key: IntentKey,
): Promise<AdSlide> {
  return endpoint(api.post(apiPath`/ads`, body, keyHeader(key)), "result");
}

/** Sends the body as it is handed. */
export function updateAd(id: string, body: Partial<Omit<AdSlide, "id">>): Promise<AdSlide> {
  return endpoint(api.patch(apiPath`/ads/${id}`, body), "result");
}

export function deleteAd(id: string): Promise<void> {
  return endpoint(api.delete(apiPath`/ads/${id}`), "none");
}

export const pymService = {
  addItemsToOrder,
  getHealth,
  getBootstrapStatus,
  getPublicMenu,
  getMenu,
  createCategory,
  updateCategory,
  deleteCategory,
  createItem,
  updateItem,
  deleteItem,
  createMenuImageUploadUrl,
  listModifierGroups,
  createModifierGroup,
  updateModifierGroup,
  deleteModifierGroup,
  addModifierOption,
  updateModifierOption,
  deleteModifierOption,
  assignModifier,
  unassignModifier,
  getWhatsappStatus,
  getWhatsappQr,
  getConfig,
  updateConfig,
  patchConfig,
  createHeroVideoUploadUrl,
  listUsers,
  createUser,
  updateUser,
  listCustomers,
  getStats,
  getHistory,
  getBusinessHours,
  updateBusinessHours,
  addClosedDate,
  removeClosedDate,
  listAds,
  createAd,
  updateAd,
  deleteAd,
};
