/** Pure rules of the platform console: login codes, the creation body and the card's lines. */
import type { FeatureKey } from "@/models/auth";
import type { FeatureCatalogEntry, Organization, OrganizationCreateBody } from "@/queries/platform";

/** Switched on for a new organisation; every other key of the catalogue starts off. */
export const DEFAULT_FEATURES: readonly string[] = [
  "pos",
  "orders",
  "stock",
  "loyalty",
  "dashboard",
  "shifts",
] satisfies readonly FeatureKey[];

export const PASSWORD_HINT = "8 caractères minimum, avec majuscule, minuscule, chiffre et symbole";

/** A login code from a name: accents dropped, lower case, runs of other characters as one dash, 40 at most. */
export function slugify(text: string): string {
  return text
    .normalize("NFD")
    .replace(/[\u0300-\u036f]/g, "")
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 40)
    .replace(/-+$/g, "");
}

export function defaultSwitches(catalog: readonly FeatureCatalogEntry[]): Record<string, boolean> {
  return Object.fromEntries(catalog.map((f) => [f.key, DEFAULT_FEATURES.includes(f.key)]));
}

export interface CreateForm {
  name: string;
  slug: string;
  storeName: string;
  adminName: string;
  adminEmail: string;
  adminPassword: string;
  features: Record<string, boolean>;
}

export function creationBody(
  form: CreateForm,
  catalog: readonly FeatureCatalogEntry[],
): { ok: true; body: OrganizationCreateBody } | { ok: false } {
  if (
    !form.name.trim() ||
    !form.slug.trim() ||
    !form.adminName.trim() ||
    !form.adminEmail.trim() ||
    !form.adminPassword
  )
    return { ok: false };
  const body: OrganizationCreateBody = {
    name: form.name.trim(),
    slug: form.slug.trim(),
    features: {},
    admin: {
      fullName: form.adminName.trim(),
      email: form.adminEmail.trim(),
      password: form.adminPassword,
    },
  };
  const store = form.storeName.trim();
  const features = Object.fromEntries(catalog.map((f) => [f.key, form.features[f.key] === true]));
  return {
    ok: true,
    body: store
      ? { name: body.name, slug: body.slug, storeName: store, features, admin: body.admin }
      : { name: body.name, slug: body.slug, features, admin: body.admin },
  };
}

/** The card's two muted lines. */
export function organizationLines(org: Organization, catalogSize: number): [string, string] {
  const code = `Code : ${org.slug}${org.customDomain ? `  ·  ${org.customDomain}` : ""}`;
  const on = Object.values(org.features).filter((v) => v === true).length;
  const total = catalogSize || Object.keys(org.features).length;
  const counts = org.counts
    ? `${org.counts.stores} magasin(s) · ${org.counts.users} utilisateur(s) · ${org.counts.orders} commande(s)`
    : "";
  return [code, `${counts}  ·  ${on}/${total} fonctionnalités`];
}

/** The information body: trimmed name, trimmed domain or null when empty. */
export function informationBody(name: string, domain: string): { name: string; customDomain: string | null } {
  const d = domain.trim();
  return { name: name.trim(), customDomain: d === "" ? null : d };
}
