import { describe, expect, it } from "vitest";
import { centreCrop, jpegName } from "./imageCrop";

describe("centred crop to 16:9", () => {
  it.each([
    ["already 16:9", 1920, 1080, { sx: 0, sy: 0, sw: 1920, sh: 1080 }],
    ["a 4:3 photo loses a band at the top and bottom", 1600, 1200, { sx: 0, sy: 150, sw: 1600, sh: 900 }],
    ["a portrait photo keeps its middle", 1080, 1920, { sx: 0, sy: 656, sw: 1080, sh: 608 }],
    ["a panorama loses both sides", 4000, 1000, { sx: 1111, sy: 0, sw: 1778, sh: 1000 }],
    ["a one-pixel-high strip keeps a pixel", 100, 1, { sx: 49, sy: 0, sw: 2, sh: 1 }],
  ])("%s", (_case, width, height, rect) => {
    expect(centreCrop(width, height, 16 / 9)).toEqual(rect);
  });

  it.each([
    ["promo.png", "promo.jpg"],
    ["été.2026.webp", "été.2026.jpg"],
    ["photo", "photo.jpg"],
    [".hidden", ".hidden.jpg"],
    ["", ""],
  ])("%j is sent as %j", (name, sent) => {
    expect(jpegName(name)).toBe(sent);
  });
});
