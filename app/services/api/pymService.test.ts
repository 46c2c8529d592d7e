import { describe, expect, it } from "vitest";
import { CONFIG_FIELDS } from "@/models/config";
import { authService } from "./authService";
import * as pym from "./pymService";
import { getMenuItemCost } from "./stockService";
import { withTestBackend } from "./testing/appBackend";

const testBackend = withTestBackend((request) => {
  switch (`${request.method} ${request.path}`) {
    case "GET /health":
      return { json: { status: "ok", timestamp: "2026-12-16T05:00:00.000Z" } };
    case "GET /settings/hours":
    case "GET /stock/menu-items/itm_1/cost":
      return { json: { data: { from: "data" }, result: "wrong envelope" } };
    case "PATCH /config":
    case "PATCH /ads/ad_1":
    case "GET /public/bootstrap-status":
      return { json: { result: { from: "result" }, data: "wrong envelope" } };
    case "DELETE /menu/items/itm_1":
      return { json: { result: null } };
    default:
      return { status: 409, json: { error: `refus ${request.path}` } };
  }
});

function last() {
  const { requests } = testBackend.server;
  return requests[requests.length - 1];
}

describe("mixed service", () => {
  it("takes each answer from its envelope", async () => {
    expect(await pym.getHealth()).toEqual({ status: "ok", timestamp: "2026-12-16T05:00:00.000Z" });
    expect(await pym.getBootstrapStatus()).toEqual({ from: "result" });
    expect(await pym.getBusinessHours()).toEqual({ from: "data" });
    expect(await getMenuItemCost("itm_1", "sto_1")).toEqual({ from: "data" });
    expect(last().query).toEqual({ storeId: "sto_1" });
    expect(await pym.updateAd("ad_1", { sortOrder: 2 })).toEqual({ from: "result" });
    expect(last()).toMatchObject({ method: "PATCH", path: "/ads/ad_1", body: { sortOrder: 2 } });
    expect(await pym.deleteItem("itm_1")).toBeUndefined();
    expect(last()).toMatchObject({ method: "DELETE", path: "/menu/items/itm_1", body: undefined, query: {} });
  });

  it("saves the whole settings record in its order, never the default store", async () => {
    await pym.updateConfig({
      restaurantName: "Crêperie",
      rewardThreshold: 8,
      defaultStoreId: "sto_1",
    } as never);
    const body = last().body as Record<string, unknown>;
    expect(Object.keys(body)).toEqual(CONFIG_FIELDS);
    expect(body).toMatchObject({ restaurantName: "Crêperie", rewardThreshold: 8, tableMinimumMinutes: 30 });
    expect(CONFIG_FIELDS).toHaveLength(23);
  });

  it.each([
    ["updateBusinessHours", () => pym.updateBusinessHours([]), "/settings/hours"],
    ["addClosedDate", () => pym.addClosedDate("2026-12-25", "Noël"), "/settings/closed-dates"],
    ["removeClosedDate", () => pym.removeClosedDate("cd_1"), "/settings/closed-dates/cd_1"],
    ["getMenu", () => pym.getMenu(), "/menu"],
  ])("%s reports a refusal with the back-end's text", async (_name, call, path) => {
    await expect(call()).rejects.toThrow(`refus ${path}`);
  });
});

describe("authentication service", () => {
  it("leaves an empty organisation code out of the sign-in bodies", async () => {
    await expect(authService.login("a@b.mg", "pw", "")).rejects.toThrow("refus /auth/login");
    expect(last().body).toEqual({ email: "a@b.mg", password: "pw" });
    await expect(authService.pinLogin("1234", "creperie-du-port")).rejects.toThrow();
    expect(last().body).toEqual({ pinCode: "1234", organization: "creperie-du-port" });
  });
});
