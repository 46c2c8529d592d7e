import { describe, expect, it } from "vitest";
import { TIMEOUT_TEXT, UNKNOWN_ERROR_TEXT } from "./apiErrors";
import { refusalText } from "./refusal";

describe("the text a failure shows", () => {
  it.each<[string, unknown, string]>([
    ["the back-end's reason", new Error("Commande déjà payée"), "Commande déjà payée"],
    ["the French time-out text", new Error(TIMEOUT_TEXT), TIMEOUT_TEXT],
    ["never a transport code", new Error("NETWORK_ERROR"), "Impossible"],
    ["never the engine's default", new Error(UNKNOWN_ERROR_TEXT), "Impossible"],
    ["the fallback for a throw without text", "boom", "Impossible"],
  ])("%s", (_name, error, expected) => {
    expect(refusalText(error, "Impossible")).toBe(expected);
  });
});
