/** Picking a picture for an article or a category and uploading it to the media host. */
import { createMenuImageUploadUrl } from "@/services/api/pymService";
import { type PickedFile, pickFile, postSignedUpload } from "./signedUpload";

/** What a menu picture is for. */
export type MenuImageTarget = "item" | "category";

/** The picture types the media host takes (no SVG: a drawing can carry scripts). */
export const MENU_IMAGE_TYPES = "image/jpeg,image/png,image/webp,image/gif";

export const UNREADABLE_IMAGE = "Selected image could not be read.";
export const UPLOAD_FAILED = "Cloudinary upload failed. Please try again.";

/** The form's file name when the picker gives none: "upload." and the type's subtype. */
export function fallbackFileName(contentType: string): string {
  const slash = contentType.indexOf("/");
  return `upload.${slash >= 0 ? contentType.slice(slash + 1) : "jpg"}`;
}

/** Signs an upload for the picked file and posts it; answers the picture's public address. */
export async function uploadMenuImage(file: PickedFile, target: MenuImageTarget): Promise<string> {
  const contentType = file.type || "image/jpeg";
  // Keys in this order; no file name when the picker gives none.
  const request = file.name ? { contentType, fileName: file.name, target } : { contentType, target };
  const presign = await createMenuImageUploadUrl(request);
  if (!file.blob || file.blob.size === 0) throw new Error(UNREADABLE_IMAGE);
  return postSignedUpload(
    presign,
    { ...file, type: contentType },
    fallbackFileName(contentType),
    fetch,
    UPLOAD_FAILED,
    true,
  );
}

/**
 * Lets the person pick one picture and uploads it; null when the pick is cancelled (nothing is
 * sent then). A failure throws an error with a message.
 */
export async function pickAndUploadMenuImage(target: MenuImageTarget): Promise<string | null> {
  const file = await pickFile(MENU_IMAGE_TYPES);
  if (!file) return null;
  return uploadMenuImage(file, target);
}
