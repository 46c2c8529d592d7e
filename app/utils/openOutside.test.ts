import { Linking } from "react-native";
import { afterEach, describe, expect, it, vi } from "vitest";
import { openOutsideAddress } from "./openOutside";

const g = globalThis as Record<string, unknown>;
const ADDRESS = "sms:+261340000001?body=Bonjour%20!";

afterEach(() => {
  delete g.__BRUNORA_INTERNALS__;
  vi.restoreAllMocks();
});

describe("opening an outside address", () => {
  it.each([
    { host: "opens it", answer: () => Promise.resolve(null), opened: true },
    {
      host: "finds no application",
      answer: () => Promise.reject("No application is registered"),
      opened: false,
    },
  ])("inside the host, awaits the host, which $host", async ({ answer, opened }) => {
    const openOutside = vi.fn(answer);
    const browser = vi.spyOn(Linking, "openURL");
    g.__BRUNORA_INTERNALS__ = { invoke: vi.fn(), openOutside };
    expect(await openOutsideAddress(ADDRESS)).toBe(opened);
    expect(openOutside).toHaveBeenCalledWith(ADDRESS);
    expect(browser).not.toHaveBeenCalled();
  });

  it("in a plain browser, lets the browser open it", async () => {
    const browser = vi.spyOn(Linking, "openURL").mockResolvedValue(true);
    expect(await openOutsideAddress(ADDRESS)).toBe(true);
    expect(browser).toHaveBeenCalledWith(ADDRESS);
    browser.mockRejectedValue(new Error("blocked"));
    expect(await openOutsideAddress(ADDRESS)).toBe(false);
  });
});
