/** The platform console's endpoints (answers under the body's `data`). */
import { type IntentKey, keyHeader } from "@/models/intentKey";
import { api, apiPath, endpoint } from "@/services/api/api";

export interface Branding {
  restaurantName: string;
  publicMenuTitle: string;
  brandPrimaryColor: string;
  brandAccentColor: string;
  currency: string;
  [key: string]: unknown;
}

export interface OrganizationAdmin {
  id: string;
  fullName: string;
  email: string;
  isActive: boolean;
}

export interface Organization {
  id: string;
  name: string;
  slug: string;
  customDomain: string | null;
  isActive: boolean;
  features: Record<string, boolean>;
  counts?: { stores: number; users: number; orders: number; customers?: number };
  branding?: Branding;
  admins?: OrganizationAdmin[];
}

export interface FeatureCatalogEntry {
  key: string;
  label: string;
  description: string;
}

export interface OrganizationCreateBody {
  name: string;
  slug: string;
  storeName?: string;
  features: Record<string, boolean>;
  admin: { fullName: string; email: string; password: string };
}

export interface OrganizationUpdateBody {
  name?: string;
  customDomain?: string | null;
  branding?: Branding;
  features?: Record<string, boolean>;
  isActive?: boolean;
}

export interface AdminBody {
  fullName: string;
  email: string;
  password: string;
}

export const listFeatureCatalog = (): Promise<FeatureCatalogEntry[]> =>
  endpoint(api.get(apiPath`/super/features`));
export const listOrganizations = (): Promise<Organization[]> =>
  endpoint(api.get(apiPath`/super/organizations`));
export const getOrganization = (id: string): Promise<Organization> =>
  endpoint(api.get(apiPath`/super/organizations/${id}`));
export const createOrganization = (body: OrganizationCreateBody, key: IntentKey): Promise<Organization> =>
  endpoint(api.post(apiPath`/super/organizations`, body, keyHeader(key)));
export const updateOrganization = (id: string, body: OrganizationUpdateBody): Promise<Organization> =>
  endpoint(api.patch(apiPath`/super/organizations/${id}`, body));
export const addOrganizationAdmin = (id: string, body: AdminBody, key: IntentKey): Promise<unknown> =>
  endpoint(api.post(apiPath`/super/organizations/${id}/admins`, body, keyHeader(key)));
export const resetOrganizationAdminPassword = (
  id: string,
  adminId: string,
  password: string,
): Promise<unknown> =>
  endpoint(api.post(apiPath`/super/organizations/${id}/admins/${adminId}/reset-password`, { password }));

export const superAdminService = {
  listFeatureCatalog,
  listOrganizations,
  getOrganization,
  createOrganization,
  updateOrganization,
  addOrganizationAdmin,
  resetOrganizationAdminPassword,
};
