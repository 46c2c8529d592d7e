import { afterEach, describe, expect, it, vi } from "vitest";
import { checkForUpdate, downloadAddress, isNewerVersion, readAppVersion } from "./updateCheck";

const g = globalThis as Record<string, unknown>;
afterEach(() => {
  delete g.__BRUNORA_HOST__;
  delete g.__BRUNORA_INTERNALS__;
});

describe("version comparison", () => {
  it.each([
    ["0.1.0", "0.1.1", true],
    ["0.1.0", "0.1.0", false],
    ["0.1.0", "0.1", false],
    ["0.1.0", "0.0.9", false],
    ["1.9.0", "1.10.0", true],
    ["0.1.0", "0.2.0-rc1", true],
    ["0.2.0", "0.2.0-rc1", false],
    ["0.1.0", "0.1.-1", false],
    ["0.1.0", "0.1.0.1", true],
    ["0.1.0", "x.y", false],
  ])("running %s, offered %s: newer %s", (running, candidate, expected) => {
    expect(isNewerVersion(running, candidate)).toBe(expected);
  });
});

describe("download address", () => {
  it.each([
    ["till-setup-0.2.0.exe", "https://p.test/downloads/till-setup-0.2.0.exe"],
    ["../../etc/x y.exe", "https://p.test/downloads/..%2F..%2Fetc%2Fx%20y.exe"],
    [undefined, "https://p.test/downloads/"],
    ["", "https://p.test/downloads/"],
  ])("file %j", (name, url) => {
    expect(downloadAddress("https://p.test/", name)).toBe(url);
  });
});

describe("update check", () => {
  const manifest = (body: unknown, ok = true) =>
    vi.fn(async () => ({ ok, json: async () => body }) as unknown as Response);
  const running = async () => ({ kind: "exe" as const, version: "0.1.0" });

  it("outside the host nothing is fetched", async () => {
    const fetcher = manifest({});
    expect(await readAppVersion()).toBeNull();
    expect(await checkForUpdate("https://p.test", readAppVersion, fetcher)).toBeNull();
    expect(fetcher).not.toHaveBeenCalled();
  });

  it("inside the host the version comes from the host", async () => {
    g.__BRUNORA_HOST__ = true;
    g.__BRUNORA_INTERNALS__ = {
      invoke: async (command: string) => (command === "plugin:app|version" ? "0.1.0" : null),
    };
    expect(await readAppVersion()).toEqual({ kind: "exe", version: "0.1.0" });
  });

  it("a newer version is offered with the installer's address, fetched past the cache", async () => {
    const fetcher = manifest({ exe: { version: "0.1.1", filename: "till 0.1.1.exe" } });
    expect(await checkForUpdate("https://p.test", running, fetcher)).toEqual({
      version: "0.1.1",
      downloadUrl: "https://p.test/downloads/till%200.1.1.exe",
    });
    expect(fetcher).toHaveBeenCalledWith("https://p.test/downloads/manifest.json", { cache: "no-store" });
  });

  it.each<[string, ReturnType<typeof manifest>]>([
    ["the same version", manifest({ exe: { version: "0.1.0", filename: "a.exe" } })],
    ["no exe entry", manifest({ msi: { version: "9.0.0" } })],
    ["an entry without version", manifest({ exe: { filename: "a.exe" } })],
    ["a failed status", manifest({ exe: { version: "9.0.0" } }, false)],
    [
      "a body that is not JSON",
      vi.fn(async () => ({ ok: true, json: async () => JSON.parse("<html>") }) as unknown as Response),
    ],
    ["no network", vi.fn(async () => Promise.reject(new TypeError("offline")))],
  ])("no offer for %s", async (_name, fetcher) => {
    expect(await checkForUpdate("https://p.test", running, fetcher)).toBeNull();
  });
});
