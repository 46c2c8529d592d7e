/**
 * Uploads a file the person picked straight to the media host with a signature the back-end issued,
 * and the desktop file picker that provides the file.
 */
import type { PresignedUpload } from "@/models/catalogue";

export interface PickedFile {
  blob: Blob;
  name: string;
  type: string;
  size: number;
}

/** Opens the system's file chooser for one file; null when the person closes it without a choice. */
export function pickFile(accept: string): Promise<PickedFile | null> {
  return new Promise((resolve) => {
    if (typeof document === "undefined") {
      resolve(null);
      return;
    }
    const input = document.createElement("input");
    input.type = "file";
    input.accept = accept;
    input.style.display = "none";
    let settled = false;
    const finish = (file: PickedFile | null) => {
      if (settled) return;
      settled = true;
      input.remove();
      resolve(file);
    };
    input.addEventListener("change", () => {
      const file = input.files?.[0];
      finish(file ? { blob: file, name: file.name, type: file.type, size: file.size } : null);
    });
    input.addEventListener("cancel", () => finish(null));
    document.body.appendChild(input);
    input.click();
  });
}

/**
 * Posts the signed multipart form with a plain `fetch` (never the API client: the session's token
 * must not reach the media host); only the HTTP status is read. The file part carries `file.type`.
 */
export async function postSignedUpload(
  presign: PresignedUpload,
  file: PickedFile,
  fallbackName: string,
  fetcher: typeof fetch = fetch,
  failure = "Upload failed. Please try again.",
  /** True: a post that gets no answer fails with the client's own error rather than `failure`. */
  passNetworkError = false,
): Promise<string> {
  const form = new FormData();
  const blob =
    file.type && file.blob.type !== file.type ? new Blob([file.blob], { type: file.type }) : file.blob;
  form.append("file", blob, file.name || fallbackName);
  form.append("api_key", presign.apiKey);
  form.append("timestamp", String(presign.timestamp));
  form.append("signature", presign.signature);
  form.append("folder", presign.folder);
  form.append("public_id", presign.publicId);
  let ok = false;
  try {
    ok = (await fetcher(presign.uploadUrl, { method: "POST", body: form })).ok;
  } catch (networkFailure) {
    if (passNetworkError && networkFailure instanceof Error && networkFailure.message) throw networkFailure;
    ok = false;
  }
  if (!ok) throw new Error(failure);
  return presign.publicUrl;
}
