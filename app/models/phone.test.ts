import { describe, expect, it } from "vitest";
import {
  COUNTRY_CODES,
  chooseCountry,
  countryOf,
  editLocalDigits,
  groupPairs,
  isAcceptablePhone,
  localDigits,
  searchCountries,
} from "./phone";

function byName(name: string) {
  const row = COUNTRY_CODES.find((r) => r.name === name);
  if (!row) throw new Error(`no row ${name}`);
  return row;
}

describe("phone value", () => {
  it("shows the country, and every local digit by pairs", () => {
    const value = "+261341234567";
    expect(countryOf(value)).toMatchObject({ code: "+261", flag: "🇲🇬" });
    expect(groupPairs(localDigits(value))).toBe("34 12 34 56 7");
    expect(groupPairs("3412345678")).toBe("34 12 34 56 78");
    // Past ten digits nothing is hidden: fifteen digits show as seven pairs and one digit.
    expect(groupPairs("123456789012345")).toBe("12 34 56 78 90 12 34 5");
    expect(groupPairs("")).toBe("");
  });

  it.each([
    ["letters and a plus are dropped", "+261", "34 a+12", "+2613412"],
    ["the grouping blanks are ignored", "+261", "34 12 34 56 78", "+2613412345678"],
    ["at most fifteen digits are kept", "+33", "1234567890123456789", "+33123456789012345"],
    [
      "a sixteenth keystroke changes nothing",
      "+33123456789012345",
      "12 34 56 78 90 12 34 56",
      "+33123456789012345",
    ],
    ["an emptied field keeps the code", "+261341", "", "+261"],
  ])("an edit: %s", (_case, value, typed, expected) => {
    expect(editLocalDigits(value, typed)).toBe(expected);
  });

  it("choosing a country keeps the digits; Canada shows as USA / Canada", () => {
    expect(chooseCountry("+261341234567", byName("France"))).toBe("+33341234567");
    const canada = chooseCountry("+33612", byName("Canada"));
    expect(canada).toBe("+1612");
    expect(countryOf(canada).name).toBe("USA / Canada");
    expect(countryOf("+999")).toMatchObject({ code: "+261" });
  });

  it.each([
    ["33", ["France"]],
    ["ma", ["Madagascar", "Oman", "Allemagne", "Maurice", "Maroc"]],
    ["26", ["Madagascar", "Réunion", "Comores"]],
  ])("the picker searched with %s lists %j", (search, names) => {
    expect(searchCountries(search).map((row) => row.name)).toEqual(names);
  });

  it("lists all 33 rows for an empty search", () => {
    expect(searchCountries("")).toHaveLength(33);
  });

  it.each([
    ["+261123", false],
    ["+2611234", true],
    ["  +261 1 ", false],
    ["", false],
  ])("%j is acceptable: %s", (value, expected) => {
    expect(isAcceptablePhone(value)).toBe(expected);
  });
});
