/** The platform console: the organisations and the feature catalogue, an organisation's detail, and its writes. */
import type { WriteKey } from "@/queries/core";
import { serverQuery } from "@/queries/core";
import { listFeatureCatalog, listOrganizations } from "@/services/api/superAdminService";

export {
  type AdminBody,
  addOrganizationAdmin,
  type Branding,
  createOrganization,
  type FeatureCatalogEntry,
  getOrganization,
  type Organization,
  type OrganizationAdmin,
  type OrganizationCreateBody,
  type OrganizationUpdateBody,
  resetOrganizationAdminPassword,
  updateOrganization,
} from "@/services/api/superAdminService";

/** Every organisation, with the catalogue of features their switches name. */
export const consoleQuery = () =>
  serverQuery(["platform", "organizations"], async () => {
    const [orgs, catalog] = await Promise.all([listOrganizations(), listFeatureCatalog()]);
    return { orgs: orgs ?? [], catalog: catalog ?? [] };
  });

/** The keys of the console's writes, by target and kind. */
export const platformWrites = {
  create: (): WriteKey => ["organization", "new", "create"],
  save: (id: string): WriteKey => ["organization", id, "save"],
  addAdmin: (id: string): WriteKey => ["organization", id, "admin", "create"],
  resetPassword: (id: string, adminId: string): WriteKey => [
    "organization",
    id,
    "admin",
    adminId,
    "password",
  ],
};
