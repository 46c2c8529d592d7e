import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { navigate, resetRoot, routeNotificationPress } from "./navigationActions";
import { navigationRef } from "./navigationUtilities";

let ready = false;
const navigateSpy = vi.fn();
const resetSpy = vi.fn();

beforeEach(() => {
  ready = false;
  vi.useFakeTimers();
  vi.spyOn(navigationRef, "isReady").mockImplementation(() => ready);
  vi.spyOn(navigationRef, "navigate").mockImplementation(navigateSpy as never);
  vi.spyOn(navigationRef, "resetRoot").mockImplementation(resetSpy as never);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  navigateSpy.mockReset();
  resetSpy.mockReset();
});

describe("navigation from outside a screen", () => {
  it("ignores requests before the container is ready", () => {
    navigate("Demo", { screen: "StockTab" });
    resetRoot();
    expect(navigateSpy).not.toHaveBeenCalled();
    expect(resetSpy).not.toHaveBeenCalled();
    ready = true;
    resetRoot();
    expect(resetSpy).toHaveBeenCalledWith({ index: 0, routes: [] });
  });

  it.each([
    [{ screen: "Stock", orderId: "o1" }, { screen: "StockTab" }],
    [{ orderId: 42 }, { screen: "OrdersTab", params: { orderId: "42" } }],
  ])("routes a pressed notification %j", (data, target) => {
    ready = true;
    routeNotificationPress(data);
    expect(navigateSpy).toHaveBeenCalledWith("Demo", target);
  });

  it("does nothing without an order id", () => {
    ready = true;
    routeNotificationPress({ screen: "Orders" });
    expect(navigateSpy).not.toHaveBeenCalled();
  });

  it("retries every 100 ms while the container is not ready, 30 more times at most", () => {
    routeNotificationPress({ orderId: "o1" });
    vi.advanceTimersByTime(1000);
    ready = true;
    vi.advanceTimersByTime(100);
    expect(navigateSpy).toHaveBeenCalledTimes(1);

    ready = false;
    navigateSpy.mockReset();
    routeNotificationPress({ orderId: "o2" });
    vi.advanceTimersByTime(3000);
    ready = true;
    vi.advanceTimersByTime(1000);
    expect(navigateSpy).not.toHaveBeenCalled();
  });
});
