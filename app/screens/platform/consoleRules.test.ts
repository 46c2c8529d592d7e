import { describe, expect, it } from "vitest";
import type { FeatureCatalogEntry, Organization } from "@/services/api/superAdminService";
import {
  type CreateForm,
  creationBody,
  defaultSwitches,
  informationBody,
  organizationLines,
  slugify,
} from "./consoleRules";

const KEYS = ["pos", "orders", "stock", "loyalty", "dashboard", "shifts", "billiard", "whatsapp"];
const catalog: FeatureCatalogEntry[] = KEYS.map((key) => ({ key, label: key, description: "" }));

describe("login code from a name", () => {
  it.each([
    ["Café Central", "cafe-central"],
    ["  L'Étoile -- du Port!  ", "l-etoile-du-port"],
    ["!!!", ""],
    ["Crêperie ".repeat(6), "creperie-creperie-creperie-creperie-crep"],
    [`${"a".repeat(39)} b`, "a".repeat(39)],
  ])("%j gives %j", (name, code) => {
    expect(slugify(name)).toBe(code);
    expect(slugify(name).length).toBeLessThanOrEqual(40);
  });
});

describe("organisation creation body", () => {
  const form: CreateForm = {
    name: " Bar du Lac ",
    slug: " bar du lac ",
    storeName: "  ",
    adminName: " Rado ",
    adminEmail: " rado@lac.test ",
    adminPassword: " Lac#2026ok",
    features: defaultSwitches(catalog),
  };

  it("trims the texts but the password, leaves out an empty store name and sends every catalogue key", () => {
    expect(creationBody(form, catalog)).toEqual({
      ok: true,
      body: {
        name: "Bar du Lac",
        slug: "bar du lac",
        features: {
          pos: true,
          orders: true,
          stock: true,
          loyalty: true,
          dashboard: true,
          shifts: true,
          billiard: false,
          whatsapp: false,
        },
        admin: { fullName: "Rado", email: "rado@lac.test", password: " Lac#2026ok" },
      },
    });
  });

  it("keeps the first store's name when given, and an empty catalogue sends no features", () => {
    const result = creationBody({ ...form, storeName: " Lac " }, []);
    expect(result).toMatchObject({ ok: true, body: { storeName: "Lac", features: {} } });
  });

  it.each<[string, Partial<CreateForm>]>([
    ["an empty code", { slug: "  " }],
    ["an empty admin e-mail", { adminEmail: " " }],
    ["an empty password", { adminPassword: "" }],
  ])("refuses %s", (_name, change) => {
    expect(creationBody({ ...form, ...change }, catalog)).toEqual({ ok: false });
  });
});

describe("console card and information body", () => {
  const org: Organization = {
    id: "o1",
    name: "Crêperie",
    slug: "creperie-du-port",
    customDomain: "menu.creperie.mg",
    isActive: true,
    features: { pos: true, orders: true, billiard: false },
    counts: { stores: 2, users: 3, orders: 10 },
  };
  it.each<[string, Organization, number, [string, string]]>([
    [
      "with counts and domain",
      org,
      8,
      [
        "Code : creperie-du-port  ·  menu.creperie.mg",
        "2 magasin(s) · 3 utilisateur(s) · 10 commande(s)  ·  2/8 fonctionnalités",
      ],
    ],
    [
      "without counts, domain nor catalogue",
      { ...org, customDomain: null, counts: undefined },
      0,
      ["Code : creperie-du-port", "  ·  2/3 fonctionnalités"],
    ],
  ])("%s", (_name, value, size, lines) => {
    expect(organizationLines(value, size)).toEqual(lines);
  });

  it("an emptied domain is sent as null", () => {
    expect(informationBody(" Crêperie ", "  ")).toEqual({ name: "Crêperie", customDomain: null });
    expect(informationBody("C", " menu.x.mg ")).toEqual({ name: "C", customDomain: "menu.x.mg" });
  });
});
