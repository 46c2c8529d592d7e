import { act, fireEvent, render, screen } from "@testing-library/react";
import QRCode from "qrcode";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { QrScannerSheet, readCode } from "./QrScannerSheet";

const SCAN_EVERY_MS = 120;
const CARD = "http://127.0.0.1/c/KR-NEW0001";

type Frame = { width: number; height: number; data: Uint8ClampedArray };

/** A white frame of RGBA pixels, with the QR code of `text` drawn in black in the middle when given. */
function frame(text?: string, scale = 4): Frame {
  const modules = text === undefined ? null : QRCode.create(text, { errorCorrectionLevel: "M" }).modules;
  const size = modules?.size ?? 21;
  const side = (size + 8) * scale;
  const data = new Uint8ClampedArray(side * side * 4).fill(255);
  for (let y = 0; y < size; y++)
    for (let x = 0; x < size; x++) {
      if (!modules?.get(y, x)) continue;
      for (let dy = 0; dy < scale; dy++)
        for (let dx = 0; dx < scale; dx++) {
          const at = (((y + 4) * scale + dy) * side + (x + 4) * scale + dx) * 4;
          data.fill(0, at, at + 3);
        }
    }
  return { width: side, height: side, data };
}

describe("readCode", () => {
  it.each([
    ["a card's address", frame(CARD), CARD],
    ["a code of blanks only", frame("   "), null],
    ["a frame with no code", frame(), null],
    ["pixels that do not fill the frame", { ...frame(CARD), data: new Uint8ClampedArray(12) }, null],
  ])("reads %s", (_name, image, expected) => {
    expect(readCode(image)).toBe(expected);
  });
});

describe("QrScannerSheet", () => {
  let frames: Frame[];
  let grabbed: number;
  let track: { stop: ReturnType<typeof vi.fn> };
  let stream: MediaStream;

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    grabbed = 0;
    track = { stop: vi.fn() };
    stream = { getTracks: () => [track] } as unknown as MediaStream;
    vi.spyOn(HTMLMediaElement.prototype, "play").mockResolvedValue(undefined);
    // The camera's frames, one for each frame the sheet grabs; the last one is shown for ever after.
    const drawing = {
      drawImage: () => undefined,
      getImageData: () => frames[Math.min(grabbed++, frames.length - 1)],
    };
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(
      drawing as unknown as CanvasRenderingContext2D,
    );
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  /** Opens the sheet on a camera that is already playing. */
  function open(onRead = vi.fn(), onClose = vi.fn()) {
    const view = render(<QrScannerSheet stream={stream} onRead={onRead} onClose={onClose} />);
    const video = screen.getByTestId("qr-video");
    Object.defineProperties(video, {
      readyState: { value: 4 },
      videoWidth: { value: 640 },
      videoHeight: { value: 480 },
    });
    return { ...view, onRead, onClose };
  }

  const wait = (frameCount: number) => act(() => vi.advanceTimersByTime(frameCount * SCAN_EVERY_MS));

  it("goes past frames that read as nothing, passes on the first code alone and turns the camera off", () => {
    frames = [
      frame(),
      { ...frame(), data: new Uint8ClampedArray(4) },
      frame("  "),
      frame(CARD),
      frame("other"),
    ];
    const { onRead } = open();

    wait(3);
    expect(onRead).not.toHaveBeenCalled();
    expect(track.stop).not.toHaveBeenCalled();

    wait(1);
    expect(onRead).toHaveBeenCalledTimes(1);
    expect(onRead).toHaveBeenCalledWith(CARD);
    expect(track.stop).toHaveBeenCalled();

    wait(5);
    expect(grabbed).toBe(4);
    expect(onRead).toHaveBeenCalledTimes(1);
  });

  it("asks to close, and stops the camera and the scanning when it goes", () => {
    frames = [frame()];
    const { onClose, onRead, unmount } = open();
    wait(2);
    expect(grabbed).toBe(2);

    fireEvent.click(screen.getByText("Fermer"));
    expect(onClose).toHaveBeenCalledTimes(1);
    unmount();
    expect(track.stop).toHaveBeenCalled();

    frames = [frame(CARD)];
    wait(5);
    expect(grabbed).toBe(2);
    expect(onRead).not.toHaveBeenCalled();
  });
});
