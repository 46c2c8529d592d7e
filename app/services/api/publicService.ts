/**
 * What the till asks of the back-end for everybody, signed in or not: its health and the public
 * menu. Kept apart from the rest of the mixed service so that the start-up needs nothing else.
 */
import type { Category } from "@/models/catalogue";
import type { Health } from "@/models/health";
import { api, apiPath, endpoint } from "./api";

export function getHealth(): Promise<Health> {
  return endpoint(api.get(apiPath`/health`), "body");
}

export function getPublicMenu(): Promise<Category[]> {
  return endpoint(api.get(apiPath`/public/menu`), "result");
}
