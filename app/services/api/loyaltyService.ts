/** Loyalty endpoints (answers under the body's `result`). Bodies keep their keys in the order sent. */

import { type IntentKey, keyHeader } from "@/models/intentKey";
import type {
  CreateAndSendResult,
  Customer,
  FindOrCreateResult,
  LoyaltyCard,
  LoyaltyCardPage,
  PurchaseBody,
} from "@/models/loyalty";
import { api, endpoint } from "@/services/api/api";

const path = (value: string) => encodeURIComponent(value);

export function listCards(query?: string, page = 1, limit = 20): Promise<LoyaltyCardPage> {
  const params: Record<string, string> = { page: String(page), limit: String(limit) };
  if (query) params.query = query;
  return endpoint<LoyaltyCardPage>(api.get("/loyalty/cards", params), "result");
}

export function createAndSendCard(body: {
  fullName: string;
  phoneNumber: string;
}): Promise<CreateAndSendResult> {
  return endpoint<CreateAndSendResult>(
    api.post("/loyalty/cards/create-and-send", { fullName: body.fullName, phoneNumber: body.phoneNumber }),
    "result",
  );
}

export function findOrCreateCard(body: {
  phoneNumber: string;
  fullName?: string;
}): Promise<FindOrCreateResult> {
  const sent: { phoneNumber: string; fullName?: string } = { phoneNumber: body.phoneNumber };
  if (body.fullName) sent.fullName = body.fullName;
  return endpoint<FindOrCreateResult>(api.post("/loyalty/cards/find-or-create", sent), "result");
}

export function searchCard(q: string): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.get("/loyalty/cards/search", { q }), "result");
}

/** The card of a code; the caller passes it trimmed and upper-cased. */
export function getCardByCode(code: string): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.get(`/loyalty/cards/code/${path(code)}`), "result");
}

export function getCardDetail(id: string): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.get(`/loyalty/cards/${path(id)}`), "result");
}

/** Records a purchase on the card, with the key of that purchase. */
export function addPurchase(id: string, body: PurchaseBody, key: IntentKey): Promise<LoyaltyCard> {
  const sent: PurchaseBody = { amount: body.amount };
  if (body.points !== undefined) sent.points = body.points;
  if (body.note !== undefined && body.note !== "") sent.note = body.note;
  if (body.skipWhatsapp !== undefined) sent.skipWhatsapp = body.skipWhatsapp;
  return endpoint<LoyaltyCard>(
    api.post(`/loyalty/cards/${path(id)}/purchases`, sent, keyHeader(key)),
    "result",
  );
}

/** Sends no body at all, and the key of that validation. */
export function validateReward(id: string, key: IntentKey): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(
    api.post(`/loyalty/cards/${path(id)}/rewards/validate`, undefined, keyHeader(key)),
    "result",
  );
}

export function sendWhatsappToCard(id: string): Promise<unknown> {
  return endpoint<unknown>(api.post(`/loyalty/cards/${path(id)}/whatsapp-send`, {}), "result");
}

export function updateCustomer(
  id: string,
  body: { fullName: string; phoneNumber: string },
): Promise<Customer> {
  return endpoint<Customer>(
    api.patch(`/loyalty/customers/${path(id)}`, { fullName: body.fullName, phoneNumber: body.phoneNumber }),
    "result",
  );
}

export function getPublicCard(code: string): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.get(`/public/cards/${path(code)}`), "result");
}

export function generateCard(): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.post("/loyalty/cards"), "result");
}

export function assignCard(id: string, body: unknown): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.post(`/loyalty/cards/${path(id)}/assign`, body), "result");
}

export function updateCardStatus(id: string, status: string): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.patch(`/loyalty/cards/${path(id)}/status`, { status }), "result");
}

export function getWhatsappLink(id: string): Promise<unknown> {
  return endpoint<unknown>(api.get(`/loyalty/cards/${path(id)}/whatsapp-link`), "result");
}

export const loyaltyService = {
  listCards,
  createAndSendCard,
  findOrCreateCard,
  searchCard,
  getCardByCode,
  getCardDetail,
  addPurchase,
  validateReward,
  sendWhatsappToCard,
  updateCustomer,
  getPublicCard,
  generateCard,
  assignCard,
  updateCardStatus,
  getWhatsappLink,
};
