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
import { api, apiPath, endpoint } from "@/services/api/api";

export function listCards(query?: string, page = 1, limit = 20): Promise<LoyaltyCardPage> {
  const params: Record<string, string> = { page: String(page), limit: String(limit) };
  if (query) params.query = query;
  return endpoint<LoyaltyCardPage>(api.get(apiPath`/loyalty/cards`, params), "result");
}

/** Creates a card and sends its welcome message: one card and one message per key. */
export function createAndSendCard(
  body: {
    fullName: string;
    phoneNumber: string;
  },
  key: IntentKey,
): Promise<CreateAndSendResult> {
  return endpoint<CreateAndSendResult>(
    api.post(
      apiPath`/loyalty/cards/create-and-send`,
      { fullName: body.fullName, phoneNumber: body.phoneNumber },
      keyHeader(key),
    ),
    "result",
  );
}

export function findOrCreateCard(body: {
  phoneNumber: string;
  fullName?: string;
}): Promise<FindOrCreateResult> {
  const sent: { phoneNumber: string; fullName?: string } = { phoneNumber: body.phoneNumber };
  if (body.fullName) sent.fullName = body.fullName;
  return endpoint<FindOrCreateResult>(api.post(apiPath`/loyalty/cards/find-or-create`, sent), "result");
}

export function searchCard(q: string): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.get(apiPath`/loyalty/cards/search`, { q }), "result");
}

/** The card of a code; the caller passes it trimmed and upper-cased. */
export function getCardByCode(code: string): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.get(apiPath`/loyalty/cards/code/${code}`), "result");
}

export function getCardDetail(id: string): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.get(apiPath`/loyalty/cards/${id}`), "result");
}

/** Records a purchase on the card, with the key of that purchase. */
export function addPurchase(id: string, body: PurchaseBody, key: IntentKey): Promise<LoyaltyCard> {
  const sent: PurchaseBody = { amount: body.amount };
  if (body.points !== undefined) sent.points = body.points;
  if (body.note !== undefined && body.note !== "") sent.note = body.note;
  if (body.skipWhatsapp !== undefined) sent.skipWhatsapp = body.skipWhatsapp;
  return endpoint<LoyaltyCard>(
    api.post(apiPath`/loyalty/cards/${id}/purchases`, sent, keyHeader(key)),
    "result",
  );
}

/** Sends no body at all, and the key of that validation. */
export function validateReward(id: string, key: IntentKey): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(
    api.post(apiPath`/loyalty/cards/${id}/rewards/validate`, undefined, keyHeader(key)),
    "result",
  );
}

/** Sends the card's message again: once per key. */
export function sendWhatsappToCard(id: string, key: IntentKey): Promise<unknown> {
  return endpoint<unknown>(
    api.post(apiPath`/loyalty/cards/${id}/whatsapp-send`, {}, keyHeader(key)),
    "result",
  );
}

export function updateCustomer(
  id: string,
  body: { fullName: string; phoneNumber: string },
): Promise<Customer> {
  return endpoint<Customer>(
    api.patch(apiPath`/loyalty/customers/${id}`, { fullName: body.fullName, phoneNumber: body.phoneNumber }),
    "result",
  );
}

export function getPublicCard(code: string): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.get(apiPath`/public/cards/${code}`), "result");
}

export function generateCard(): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.post(apiPath`/loyalty/cards`), "result");
}

export function assignCard(id: string, body: unknown): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.post(apiPath`/loyalty/cards/${id}/assign`, body), "result");
}

export function updateCardStatus(id: string, status: string): Promise<LoyaltyCard> {
  return endpoint<LoyaltyCard>(api.patch(apiPath`/loyalty/cards/${id}/status`, { status }), "result");
}

export function getWhatsappLink(id: string): Promise<unknown> {
  return endpoint<unknown>(api.get(apiPath`/loyalty/cards/${id}/whatsapp-link`), "result");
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
