import { describe, expect, it } from "vitest";
import { hasFeature, PIN_SET_MARKER, type User, withoutPinDigits } from "@/models/auth";
import { brandName, setBrandName } from "@/utils/brand";
import { emailValidationError, parseOrganization, parseUser } from "./session";

describe("session values", () => {
  it.each([
    ["", "Email is required"],
    [undefined, "Email is required"],
    ["caisse@port", "Email is invalid"],
    ["cai sse@port.mg", "Email is invalid"],
    ["caisse@port@x.mg", "Email is invalid"],
    ["caisse@port.mg", ""],
  ])("checks the e-mail %j", (email, expected) => {
    expect(emailValidationError(email)).toBe(expected);
  });

  it("opens every feature without an organisation or map, else only those exactly true", () => {
    const org = { name: "Org", features: { pos: true, orders: false } };
    expect([hasFeature(null, "stock"), hasFeature({ name: "Org" }, "stock")]).toEqual([true, true]);
    expect([hasFeature(org, "pos"), hasFeature(org, "orders"), hasFeature(org, "stock")]).toEqual([
      true,
      false,
      false,
    ]);
  });

  it("reads stored texts that are not records as absent", () => {
    expect([
      parseUser("{oops"),
      parseUser('"text"'),
      parseOrganization("[1]"),
      parseOrganization(null),
    ]).toEqual([null, null, null, null]);
  });

  it("keeps whether a PIN is set, never its digits", () => {
    const user: User = { id: "u", fullName: "U", email: "u@x.mg", role: "STAFF", isActive: true };
    expect(withoutPinDigits({ ...user, pinCode: "1234" }).pinCode).toBe(PIN_SET_MARKER);
    expect(withoutPinDigits({ ...user, pinCode: "" })).not.toHaveProperty("pinCode");
    expect(withoutPinDigits(user)).not.toHaveProperty("pinCode");
  });

  it("keeps the last non-blank brand name, trimmed", () => {
    setBrandName("  Crêperie du Port  ");
    setBrandName("   ");
    setBrandName(undefined);
    expect(brandName()).toBe("Crêperie du Port");
  });
});
