/** Cropping a picked picture to a fixed shape and writing it again as JPEG, in the web view. */
import type { PickedFile } from "./signedUpload";

export interface CropRect {
  sx: number;
  sy: number;
  sw: number;
  sh: number;
}

/**
 * The largest rectangle of the wanted width-to-height `aspect` inside a picture, centred; whole
 * pixels, at least one each way.
 */
export function centreCrop(width: number, height: number, aspect: number): CropRect {
  const tooWide = width / height > aspect;
  const sw = Math.max(1, Math.min(width, Math.round(tooWide ? height * aspect : width)));
  const sh = Math.max(1, Math.min(height, Math.round(tooWide ? height : width / aspect)));
  return { sx: Math.floor((width - sw) / 2), sy: Math.floor((height - sh) / 2), sw, sh };
}

/** "promo.png" becomes "promo.jpg"; an empty name stays empty. */
export function jpegName(name: string): string {
  if (name === "") return "";
  const dot = name.lastIndexOf(".");
  return `${dot > 0 ? name.slice(0, dot) : name}.jpg`;
}

/**
 * Decodes the picture, keeps its centred `aspect` crop and encodes that as JPEG at `quality`.
 * Fails with `unreadable` when the file does not decode as a picture.
 */
export async function cropToJpeg(
  file: PickedFile,
  aspect: number,
  quality: number,
  unreadable: string,
): Promise<PickedFile> {
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file.blob);
  } catch {
    throw new Error(unreadable);
  }
  const rect = centreCrop(bitmap.width, bitmap.height, aspect);
  const canvas = document.createElement("canvas");
  canvas.width = rect.sw;
  canvas.height = rect.sh;
  const context = canvas.getContext("2d");
  if (!context) {
    bitmap.close();
    throw new Error(unreadable);
  }
  context.drawImage(bitmap, rect.sx, rect.sy, rect.sw, rect.sh, 0, 0, rect.sw, rect.sh);
  bitmap.close();
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", quality));
  if (!blob || blob.size === 0) throw new Error(unreadable);
  return { blob, name: jpegName(file.name), type: "image/jpeg", size: blob.size };
}
