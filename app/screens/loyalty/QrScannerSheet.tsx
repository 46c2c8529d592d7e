/**
 * The full-window camera view that reads a card's QR code. Frames are decoded on the machine; the
 * first code read is the only one passed on, and the camera stops when the sheet goes. The decoder
 * is imported here alone, so that it lives in this sheet's chunk and loads when the sheet opens.
 */
import decodeQR, { type Image } from "qr/decode.js";
import { useEffect, useRef } from "react";
import { Pressable, StyleSheet, Text, View } from "react-native";
import { Dialog } from "@/components/Dialog";
import { colors } from "@/theme/colors";
import { stopCamera } from "./camera";

const SCAN_EVERY_MS = 120;

/**
 * The text of the QR code in a frame of RGBA pixels, or null when the frame shows none that reads.
 * The decoder throws when it finds no code: that, like any other failure of the decoder, is only a
 * frame missed, and the next one is tried.
 */
export function readCode(frame: Image): string | null {
  let text: string;
  try {
    text = decodeQR(frame);
  } catch {
    return null;
  }
  return text.trim() === "" ? null : text;
}

export function QrScannerSheet(props: {
  stream: MediaStream;
  onRead: (text: string) => void;
  onClose: () => void;
}) {
  const { stream } = props;
  const video = useRef<HTMLVideoElement | null>(null);
  const onRead = useRef(props.onRead);
  onRead.current = props.onRead;

  useEffect(() => {
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const canvas = document.createElement("canvas");
    const drawing = canvas.getContext("2d", { willReadFrequently: true });
    const element = video.current;
    if (element) {
      element.srcObject = stream;
      void element.play().catch(() => undefined);
    }
    const scan = () => {
      if (stopped) return;
      const v = video.current;
      if (v && drawing && v.readyState >= 2 && v.videoWidth > 0) {
        canvas.width = v.videoWidth;
        canvas.height = v.videoHeight;
        drawing.drawImage(v, 0, 0);
        const frame = drawing.getImageData(0, 0, canvas.width, canvas.height);
        const text = readCode(frame);
        if (text !== null) {
          stopped = true;
          stopCamera(stream);
          onRead.current(text);
          return;
        }
      }
      timer = setTimeout(scan, SCAN_EVERY_MS);
    };
    timer = setTimeout(scan, SCAN_EVERY_MS);
    return () => {
      stopped = true;
      if (timer) clearTimeout(timer);
      stopCamera(stream);
      if (element) element.srcObject = null;
    };
  }, [stream]);

  return (
    <Dialog visible animationType="none" onRequestClose={props.onClose}>
      <View style={styles.page} testID="qr-scanner">
        <View style={styles.head}>
          <Text accessibilityRole="header" style={styles.title}>
            Scanner la carte client
          </Text>
          <Pressable accessibilityRole="button" onPress={props.onClose} style={styles.close}>
            <Text style={styles.closeText}>Fermer</Text>
          </Pressable>
        </View>
        <View style={styles.view}>
          <video ref={video} autoPlay muted playsInline style={videoStyle} data-testid="qr-video" />
          <View pointerEvents="none" style={styles.frame} />
        </View>
      </View>
    </Dialog>
  );
}

const videoStyle = {
  width: "100%",
  height: "100%",
  objectFit: "cover" as const,
  backgroundColor: colors.palette.black,
};

const styles = StyleSheet.create({
  page: { flex: 1, backgroundColor: colors.palette.black },
  head: {
    flexDirection: "row",
    alignItems: "center",
    justifyContent: "space-between",
    paddingHorizontal: 20,
    paddingVertical: 14,
    backgroundColor: colors.palette.gray900,
  },
  title: { color: colors.palette.white, fontSize: 18, fontWeight: "700" },
  close: {
    paddingHorizontal: 14,
    paddingVertical: 8,
    borderRadius: 8,
    backgroundColor: colors.palette.gray700,
  },
  closeText: { color: colors.palette.white, fontWeight: "700", fontSize: 15 },
  view: { flex: 1, alignItems: "center", justifyContent: "center" },
  frame: {
    position: "absolute",
    width: 260,
    height: 260,
    borderWidth: 3,
    borderColor: colors.palette.white92,
    borderRadius: 16,
  },
});
