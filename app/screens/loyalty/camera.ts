/** The camera of the machine, asked for when the scanner opens; nothing of the decoder lives here. */

/** The camera's stream, or null when there is no camera or its use was refused. */
export async function openCamera(): Promise<MediaStream | null> {
  const devices = typeof navigator === "undefined" ? undefined : navigator.mediaDevices;
  if (!devices?.getUserMedia) return null;
  try {
    return await devices.getUserMedia({ video: { facingMode: "environment" }, audio: false });
  } catch {
    return null;
  }
}

/** Stops every track of the stream, which turns the camera off. */
export function stopCamera(stream: MediaStream | null | undefined): void {
  for (const track of stream?.getTracks() ?? []) track.stop();
}
