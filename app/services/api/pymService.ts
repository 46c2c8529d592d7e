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
  type Config,
  type ConfigUpdateBody,
  type LoyaltyHistory,
  type LoyaltyStats,
  withConfigDefaults,
} from "@/models/config";
import type { Customer } from "@/models/loyalty";
import { api, type DataEnvelope, type ResultEnvelope, unwrap, unwrapData, unwrapResult } from "./api";
import { addItemsToOrder } from "./orderService";

// Appending lines to an open order belongs to this module; its body is built with the sale records.
export { addItemsToOrder };

/** The back-end's health answer (whole body). */
export interface Health {
  timestamp: string;
  [extra: string]: unknown;
}

export interface BootstrapStatus {
  bootstrapEnabled: boolean;
}

export interface MenuImageUploadRequest {
  contentType: string;
  fileName: string;
  target: string;
}

async function getResult<T>(path: string, query?: object): Promise<T> {
  return unwrapResult(await api.get<ResultEnvelope<T>>(path, query));
}

async function postResult<T>(path: string, body?: unknown): Promise<T> {
  return unwrapResult(await api.post<ResultEnvelope<T>>(path, body));
}

async function patchResult<T>(path: string, body?: unknown): Promise<T> {
  return unwrapResult(await api.patch<ResultEnvelope<T>>(path, body));
}

async function remove(path: string): Promise<void> {
  unwrap(await api.delete(path));
}

// Health, bootstrap status and public menu.

export async function getHealth(): Promise<Health> {
  return unwrap(await api.get<Health>("/health"));
}

export function getBootstrapStatus(): Promise<BootstrapStatus> {
  return getResult("/public/bootstrap-status");
}

export function getPublicMenu(): Promise<Category[]> {
  return getResult("/public/menu");
}

// Catalogue.

export function getMenu(): Promise<Category[]> {
  return getResult("/menu");
}

export function createCategory(body: CategoryCreateBody): Promise<Category> {
  return postResult("/menu/categories", body);
}

export function updateCategory(categoryId: string, body: CategoryUpdateBody): Promise<Category> {
  return patchResult(`/menu/categories/${categoryId}`, body);
}

export function deleteCategory(categoryId: string): Promise<void> {
  return remove(`/menu/categories/${categoryId}`);
}

export function createItem(body: MenuItemCreateBody): Promise<MenuItem> {
  return postResult("/menu/items", body);
}

export function updateItem(itemId: string, body: MenuItemUpdateBody): Promise<MenuItem> {
  return patchResult(`/menu/items/${itemId}`, body);
}

export function deleteItem(itemId: string): Promise<void> {
  return remove(`/menu/items/${itemId}`);
}

export function createMenuImageUploadUrl(body: MenuImageUploadRequest): Promise<PresignedUpload> {
  return postResult("/menu/uploads/presign", body);
}

export function listModifierGroups(): Promise<ModifierGroup[]> {
  return getResult("/modifiers");
}

export function createModifierGroup(body: ModifierGroupBody): Promise<ModifierGroup> {
  return postResult("/modifiers", body);
}

export function updateModifierGroup(groupId: string, body: ModifierGroupBody): Promise<ModifierGroup> {
  return patchResult(`/modifiers/${groupId}`, body);
}

export function deleteModifierGroup(groupId: string): Promise<void> {
  return remove(`/modifiers/${groupId}`);
}

export function addModifierOption(groupId: string, body: ModifierOptionAddBody): Promise<ModifierOption> {
  return postResult(`/modifiers/${groupId}/options`, body);
}

export function updateModifierOption(
  groupId: string,
  optionId: string,
  body: ModifierOptionUpdateBody,
): Promise<ModifierOption> {
  return patchResult(`/modifiers/${groupId}/options/${optionId}`, body);
}

export function deleteModifierOption(groupId: string, optionId: string): Promise<void> {
  return remove(`/modifiers/${groupId}/options/${optionId}`);
}

export function assignModifier(itemId: string, body: ModifierAssignBody): Promise<ModifierAssignment> {
  return postResult(`/modifiers/items/${itemId}/assign`, body);
}

export function unassignModifier(itemId: string, groupId: string): Promise<void> {
  return remove(`/modifiers/items/${itemId}/assign/${groupId}`);
}

// Organisation settings, accounts and loyalty figures.

export function getConfig(): Promise<Config> {
  return getResult("/config");
}

/** Sends the whole settings record: all 23 fields, in their order, absent ones at their default. */
export function updateConfig(body: Partial<ConfigUpdateBody>): Promise<Config> {
  return patchResult("/config", withConfigDefaults(body));
}

export function createHeroVideoUploadUrl(body: unknown): Promise<PresignedUpload> {
  return postResult("/config/uploads/hero-video/presign", body);
}

export function listUsers(): Promise<User[]> {
  return getResult("/users");
}

export function listCustomers(): Promise<Customer[]> {
  return getResult("/loyalty/customers");
}

export function getStats(): Promise<LoyaltyStats> {
  return getResult("/loyalty/stats");
}

export function getHistory(): Promise<LoyaltyHistory> {
  return getResult("/loyalty/history");
}

export async function getBusinessHours<T = unknown>(): Promise<T> {
  return unwrapData(await api.get<DataEnvelope<T>>("/settings/hours"));
}

export async function updateBusinessHours(hours: unknown): Promise<void> {
  unwrap(await api.put("/settings/hours", { hours }));
}

export async function addClosedDate(date: string, reason?: string): Promise<void> {
  unwrap(await api.post("/settings/closed-dates", { date, reason }));
}

export function removeClosedDate(id: string): Promise<void> {
  return remove(`/settings/closed-dates/${id}`);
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
  getConfig,
  updateConfig,
  createHeroVideoUploadUrl,
  listUsers,
  listCustomers,
  getStats,
  getHistory,
  getBusinessHours,
  updateBusinessHours,
  addClosedDate,
  removeClosedDate,
};
