/** Picking and uploading the photo or video of an advertisement slide. */

import type { PresignedUpload } from "@/models/catalogue";
import { api, apiPath, endpoint } from "@/services/api/api";
import { preparing } from "@/services/api/apiErrors";
import { cropToJpeg } from "./imageCrop";
import { type PickedFile, pickFile, postSignedUpload } from "./signedUpload";
import { UNREADABLE_IMAGE } from "./uploadImage";

export type MediaType = "IMAGE" | "VIDEO";

export const MAX_VIDEO_MS = 15_000;
export const MAX_VIDEO_BYTES = 12 * 1024 * 1024;
/** A slide photo is shown 16:9 and sent as a JPEG of this quality. */
export const AD_PHOTO_ASPECT = 16 / 9;
export const AD_PHOTO_QUALITY = 0.8;

export function createAdSlideUploadUrl(body: {
  contentType: string;
  mediaType: MediaType;
}): Promise<PresignedUpload> {
  return preparing(endpoint(api.post(apiPath`/ads/uploads/presign`, body), "result"));
}

/** The limits of a slide video; a duration or size the picker does not report passes. */
export function videoRefusal(durationMs: number | null, size: number | null): string | null {
  if (durationMs !== null && durationMs > MAX_VIDEO_MS) return "Video must be 15 seconds or shorter.";
  if (size !== null && size > MAX_VIDEO_BYTES) return "Video must be smaller than 12 MB.";
  return null;
}

function videoDuration(file: PickedFile): Promise<number | null> {
  if (typeof document === "undefined" || typeof URL.createObjectURL !== "function")
    return Promise.resolve(null);
  return new Promise((resolve) => {
    const video = document.createElement("video");
    const url = URL.createObjectURL(file.blob);
    const done = (value: number | null) => {
      URL.revokeObjectURL(url);
      resolve(value);
    };
    video.preload = "metadata";
    video.onloadedmetadata = () => done(Number.isFinite(video.duration) ? video.duration * 1000 : null);
    video.onerror = () => done(null);
    video.src = url;
  });
}

async function upload(file: PickedFile, mediaType: MediaType, fallbackType: string, fallbackName: string) {
  const type = file.type || fallbackType;
  const presign = await createAdSlideUploadUrl({ contentType: type, mediaType });
  const url = await postSignedUpload(presign, { ...file, type }, fallbackName);
  return { url, mediaType };
}

export async function pickAndUploadAdSlideImage(): Promise<{ url: string; mediaType: MediaType } | null> {
  const picked = await pickFile("image/*");
  if (!picked) return null;
  // Cropped around its centre and written again as JPEG before anything is signed.
  const file = await cropToJpeg(picked, AD_PHOTO_ASPECT, AD_PHOTO_QUALITY, UNREADABLE_IMAGE);
  return upload(file, "IMAGE", "image/jpeg", "ad-image.jpg");
}

export async function pickAndUploadAdSlideVideo(): Promise<{ url: string; mediaType: MediaType } | null> {
  const file = await pickFile("video/*");
  if (!file) return null;
  const refusal = videoRefusal(await videoDuration(file), file.size);
  if (refusal) throw new Error(refusal);
  return upload(file, "VIDEO", "video/mp4", "ad-video.mp4");
}
