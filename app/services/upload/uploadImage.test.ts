import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TIMEOUT_TEXT } from "@/services/api/apiErrors";
import { type Reply, refused, routeApi } from "@/test/apiRoutes";
import type { PickedFile } from "./signedUpload";

const picker = vi.hoisted(() => ({ next: null as PickedFile | null, accept: "" }));
vi.mock("./signedUpload", async (original) => ({
  ...(await original<typeof import("./signedUpload")>()),
  pickFile: async (accept: string) => {
    picker.accept = accept;
    return picker.next;
  },
}));

const { pickAndUploadMenuImage } = await import("./uploadImage");

const presign = {
  uploadUrl: "http://127.0.0.1:1/media/upload",
  apiKey: "local-media",
  timestamp: 1765000000,
  signature: "ab12",
  folder: "org_1/menu/items",
  publicId: "0123456789abcdef0123",
  publicUrl: "http://127.0.0.1:1/media/org_1/menu/items/0123456789abcdef0123.png",
};

let requests: { method: string; path: string; arg: unknown }[];
let presignReply: Reply;
let fetchSpy: ReturnType<typeof vi.fn>;
beforeEach(() => {
  presignReply = { ok: true, status: 200, data: { result: presign }, problem: null };
  requests = routeApi(() => presignReply).requests;
  fetchSpy = vi.fn(async () => new Response("{}", { status: 200 }));
  vi.stubGlobal("fetch", fetchSpy);
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const png = (name: string, type = "image/png", bytes = 12): PickedFile => {
  const blob = new Blob([new Uint8Array(bytes)], { type });
  return { blob, name, type, size: blob.size };
};

describe("menu picture upload", () => {
  it("a signature whose answer was lost is a failed read: nothing recorded, nothing uploaded", async () => {
    picker.next = png("crêpe.png");
    presignReply = { ok: false, problem: "TIMEOUT_ERROR" };
    const thrown = await pickAndUploadMenuImage("item").catch((error: unknown) => error);
    expect(thrown).toMatchObject({ request: "read", message: TIMEOUT_TEXT });
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it("a cancelled pick sends nothing and answers null", async () => {
    picker.next = null;
    expect(await pickAndUploadMenuImage("item")).toBeNull();
    expect(requests).toEqual([]);
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it("posts the signed form with plain fetch, its parts in order and no Authorization header", async () => {
    picker.next = png("crêpe.png");
    expect(await pickAndUploadMenuImage("category")).toBe(presign.publicUrl);
    expect(picker.accept).toBe("image/jpeg,image/png,image/webp,image/gif");
    expect(requests).toEqual([
      {
        method: "post",
        path: "/menu/uploads/presign",
        arg: { contentType: "image/png", fileName: "crêpe.png", target: "category" },
      },
    ]);
    expect(fetchSpy).toHaveBeenCalledTimes(1);
    const [url, init] = fetchSpy.mock.calls[0] as [string, RequestInit];
    expect(url).toBe(presign.uploadUrl);
    expect(init.method).toBe("POST");
    expect(new Headers(init.headers).has("Authorization")).toBe(false);
    const form = init.body as FormData;
    expect([...form.keys()]).toEqual(["file", "api_key", "timestamp", "signature", "folder", "public_id"]);
    const file = form.get("file") as File;
    expect([file.name, file.type, file.size]).toEqual(["crêpe.png", "image/png", 12]);
    expect(form.get("timestamp")).toBe("1765000000");
    expect(form.get("public_id")).toBe(presign.publicId);
  });

  it("a file without type or name is signed as JPEG without a name and sent as upload.jpeg", async () => {
    picker.next = png("", "");
    await pickAndUploadMenuImage("item");
    expect(requests[0]?.arg).toEqual({ contentType: "image/jpeg", target: "item" });
    const file = ((fetchSpy.mock.calls[0] as [string, RequestInit])[1].body as FormData).get("file") as File;
    expect([file.name, file.type]).toEqual(["upload.jpeg", "image/jpeg"]);
  });

  it.each([
    [
      "an SVG refused by the back-end",
      png("logo.svg", "image/svg+xml"),
      refused("Type de fichier non accepté", 400),
      "Type de fichier non accepté",
    ],
    ["an empty file", png("vide.png", "image/png", 0), null, "Selected image could not be read."],
  ])("%s: nothing reaches the media host", async (_name, file, reply, message) => {
    picker.next = file;
    if (reply) presignReply = reply;
    await expect(pickAndUploadMenuImage("item")).rejects.toThrow(message);
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it.each([
    [
      "a refusal, its body unread",
      () => fetchSpy.mockResolvedValueOnce(new Response("<html>", { status: 401 })),
      "Cloudinary upload failed. Please try again.",
    ],
    [
      "a network failure",
      () => fetchSpy.mockRejectedValueOnce(new TypeError("Failed to fetch")),
      "Failed to fetch",
    ],
  ])("%s of the media host gives %s", async (_case, fail, message) => {
    picker.next = png("a.png");
    fail();
    await expect(pickAndUploadMenuImage("item")).rejects.toThrow(message);
  });
});
