import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { routeApi } from "@/test/apiRoutes";
import type { PickedFile } from "./signedUpload";

const picker = vi.hoisted(() => ({ next: null as PickedFile | null }));
vi.mock("./signedUpload", async (original) => ({
  ...(await original<typeof import("./signedUpload")>()),
  pickFile: async () => picker.next,
}));
const crop = vi.hoisted(() => ({ calls: [] as unknown[][], fail: false }));
vi.mock("./imageCrop", () => ({
  cropToJpeg: async (file: PickedFile, aspect: number, quality: number, unreadable: string) => {
    crop.calls.push([file.name, aspect, quality]);
    if (crop.fail) throw new Error(unreadable);
    const blob = new Blob([new Uint8Array(7)], { type: "image/jpeg" });
    return { blob, name: file.name.replace(/\.[^.]*$/, ".jpg"), type: "image/jpeg", size: 7 };
  },
}));

const { pickAndUploadAdSlideImage } = await import("./uploadAdSlide");

const presign = {
  uploadUrl: "http://127.0.0.1:1/media/upload",
  apiKey: "local-media",
  timestamp: 1765000000,
  signature: "ab12",
  folder: "org_1/ads",
  publicId: "0123456789abcdef0123",
  publicUrl: "http://127.0.0.1:1/media/org_1/ads/0123456789abcdef0123.jpg",
};

let requests: { method: string; path: string; arg: unknown }[];
let fetchSpy: ReturnType<typeof vi.fn>;
beforeEach(() => {
  crop.calls = [];
  crop.fail = false;
  requests = routeApi(() => ({ ok: true, status: 200, data: { result: presign }, problem: null })).requests;
  fetchSpy = vi.fn(async () => new Response("{}", { status: 200 }));
  vi.stubGlobal("fetch", fetchSpy);
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("advertisement photo upload", () => {
  it("sends the 16:9 JPEG at quality 0.8 in place of the picked PNG, signed as JPEG", async () => {
    const blob = new Blob([new Uint8Array(40)], { type: "image/png" });
    picker.next = { blob, name: "promo.png", type: "image/png", size: blob.size };
    expect(await pickAndUploadAdSlideImage()).toEqual({ url: presign.publicUrl, mediaType: "IMAGE" });
    expect(crop.calls).toEqual([["promo.png", 16 / 9, 0.8]]);
    expect(requests.map((r) => r.arg)).toEqual([{ contentType: "image/jpeg", mediaType: "IMAGE" }]);
    const file = ((fetchSpy.mock.calls[0] as [string, RequestInit])[1].body as FormData).get("file") as File;
    expect([file.name, file.type, file.size]).toEqual(["promo.jpg", "image/jpeg", 7]);
  });

  it("a file that is no picture is refused before anything is signed or sent", async () => {
    crop.fail = true;
    const blob = new Blob(["not a picture"], { type: "" });
    picker.next = { blob, name: "notes.txt", type: "", size: blob.size };
    await expect(pickAndUploadAdSlideImage()).rejects.toThrow("Selected image could not be read.");
    expect(requests).toEqual([]);
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it("a network failure of the post ends with the upload failure text", async () => {
    const blob = new Blob([new Uint8Array(40)], { type: "image/jpeg" });
    picker.next = { blob, name: "", type: "image/jpeg", size: blob.size };
    fetchSpy.mockRejectedValueOnce(new TypeError("Failed to fetch"));
    await expect(pickAndUploadAdSlideImage()).rejects.toThrow("Upload failed. Please try again.");
  });
});
