/**
 * Logo import on the desktop: a file input picks one picture, which is resized to 100 pixels wide
 * (height in proportion) and kept as base64 PNG without its "data:" prefix.
 */
export const LOGO_IMPORT_WIDTH = 100;

export interface ImportedLogo {
  base64: string;
  width: number;
  height: number;
}

/** Opens the file picker for one picture; null when the person cancels. */
export function pickImageFile(): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = "image/*";
    input.style.display = "none";
    let settled = false;
    const finish = (file: File | null) => {
      if (settled) return;
      settled = true;
      input.remove();
      resolve(file);
    };
    input.addEventListener("change", () => finish(input.files?.[0] ?? null));
    input.addEventListener("cancel", () => finish(null));
    document.body.appendChild(input);
    input.click();
  });
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(new Error("Impossible de lire le fichier"));
    reader.readAsDataURL(file);
  });
}

function decode(address: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error("Ce fichier n'est pas une image lisible"));
    image.src = address;
  });
}

/** The size of a picture resized to `width` pixels wide, its height in proportion (at least 1). */
export function resizedSize(
  width: number,
  height: number,
  target = LOGO_IMPORT_WIDTH,
): { width: number; height: number } {
  return { width: target, height: Math.max(1, Math.round((height * target) / Math.max(1, width))) };
}

/** The picture resized to 100 pixels wide, as PNG. */
export async function resizeLogo(file: Blob): Promise<ImportedLogo> {
  const image = await decode(await readAsDataUrl(file));
  if (!image.naturalWidth || !image.naturalHeight) throw new Error("Ce fichier n'est pas une image lisible");
  const size = resizedSize(image.naturalWidth, image.naturalHeight);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("Canvas non disponible");
  context.drawImage(image, 0, 0, size.width, size.height);
  const address = canvas.toDataURL("image/png");
  const comma = address.indexOf(",");
  return { base64: address.slice(comma + 1), width: size.width, height: size.height };
}
