import { type ComponentType, useEffect, useState, useSyncExternalStore } from "react";
import { type AlertRecord, getCurrent, subscribe } from "@/utils/Alert";

type AlertDrawing = ComponentType<{ alert: AlertRecord }>;

let drawing: AlertDrawing | null = null;
let loading: Promise<AlertDrawing> | null = null;

/**
 * Fetches the code that draws the box (with the toolkit's modal), which the first screen does not
 * need; the same promise until it fails, when the next call asks again.
 */
export function loadAlertDrawing(): Promise<AlertDrawing> {
  loading ??= import("./AlertModal").then(
    (m) => {
      drawing = m.AlertModal;
      return m.AlertModal;
    },
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

/**
 * Draws the current alert as a modal box above everything; nothing when there is none. The box's
 * code is fetched as soon as the host is mounted, so that it is there for the first alert; an
 * alert raised before it has arrived shows when it does.
 */
export function AlertHost() {
  const alert = useSyncExternalStore(subscribe, getCurrent, getCurrent);
  const [Drawing, setDrawing] = useState<AlertDrawing | null>(() => drawing);
  // biome-ignore lint/correctness/useExhaustiveDependencies: asked at the mount, and again with each alert while it is missing
  useEffect(() => {
    if (Drawing) return;
    let active = true;
    loadAlertDrawing().then(
      (loaded) => active && setDrawing(() => loaded),
      (error: unknown) => console.error("The alert box could not be loaded", error),
    );
    return () => {
      active = false;
    };
  }, [alert]);
  if (!alert || !Drawing) return null;
  return <Drawing key={alert.id} alert={alert} />;
}
