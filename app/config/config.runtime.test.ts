import { describe, expect, it } from "vitest";
import { runtimeConfig } from "./config.runtime";

describe("runtimeConfig", () => {
  it.each([
    [{ __BRUNORA_API_URL__: "http://127.0.0.1:9000/api" }, { API_URL: "http://127.0.0.1:9000/api" }],
    [{ __BRUNORA_API_URL__: " http://127.0.0.1:9000/api " }, { API_URL: "http://127.0.0.1:9000/api" }],
    [{ __BRUNORA_API_URL__: "  " }, {}],
    [{ __BRUNORA_API_URL__: 9000 }, {}],
    [{}, {}],
  ])("takes the API address the page was started with: %j", (scope, expected) => {
    expect(runtimeConfig(scope)).toEqual(expected);
  });
});
