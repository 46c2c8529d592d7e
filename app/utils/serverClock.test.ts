import { afterEach, describe, expect, it, vi } from "vitest";
import { api } from "@/services/api/api";
import { getSyncedNow, resetServerClockForTests, syncServerClock } from "./serverClock";

const TILL_NOW = Date.parse("2026-12-16T10:00:00.000Z");

function healthAnswers(...replies: unknown[]) {
  const get = vi.spyOn(api, "get");
  for (const reply of replies) get.mockResolvedValueOnce(reply as never);
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
  resetServerClockForTests();
});

describe("server-corrected clock", () => {
  it("runs on the back-end's time after a synchronisation, and keeps it through failed ones", async () => {
    vi.useFakeTimers({ now: TILL_NOW, toFake: ["Date"] });
    expect(getSyncedNow()).toBe(TILL_NOW);
    healthAnswers(
      { ok: true, status: 200, data: { status: "ok", timestamp: "2026-12-16T10:00:05.000Z" }, problem: null },
      { ok: false, problem: "NETWORK_ERROR" },
      { ok: true, status: 200, data: { status: "ok" }, problem: null },
      { ok: true, status: 200, data: { status: "ok", timestamp: "pas une date" }, problem: null },
    );
    await syncServerClock();
    expect(getSyncedNow()).toBe(TILL_NOW + 5000);
    vi.setSystemTime(TILL_NOW + 60_000);
    expect(getSyncedNow()).toBe(TILL_NOW + 65_000);
    for (let i = 0; i < 3; i++) await syncServerClock();
    expect(getSyncedNow()).toBe(TILL_NOW + 65_000);
  });

  it("a failure before any success leaves the till's own clock", async () => {
    vi.useFakeTimers({ now: TILL_NOW, toFake: ["Date"] });
    vi.spyOn(api, "get").mockRejectedValueOnce(new Error("boom"));
    await expect(syncServerClock()).resolves.toBeUndefined();
    expect(getSyncedNow()).toBe(TILL_NOW);
  });
});
