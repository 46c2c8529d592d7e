import { useCallback, useRef } from "react";
import { usePos } from "@/context/PosContext";
import { SHIFT_LET_GO_TITLE, shiftLetGoMessage, shiftLetGoOf } from "@/models/shift";
import { Alert } from "@/utils/Alert";

/**
 * Lets go of a shift that is no longer this till's, given the back-end's refusal of a request that
 * named `sentShiftId`: the shift is dropped (and the device too when the back-end does not know it,
 * so the next opening registers this machine again), the cashier is told why in one alert, and the
 * tab shows the shift opening. Answers whether it did; any other refusal is left to the caller.
 */
export function useShiftLetGo(): (
  refusal: string | null | undefined,
  sentShiftId: string | null | undefined,
) => boolean {
  const { activeShift, setActiveShift, setDevice } = usePos();
  // The shift held when the refusal arrives, not when its request was sent.
  const held = useRef<string | null>(null);
  held.current = activeShift?.id ?? null;
  return useCallback(
    (refusal, sentShiftId) => {
      const outcome = shiftLetGoOf(refusal, sentShiftId, held.current);
      if (outcome === "keep" || !refusal) return false;
      if (outcome === "shift-and-device") setDevice(null);
      setActiveShift(null);
      Alert.alert(SHIFT_LET_GO_TITLE, shiftLetGoMessage(refusal));
      return true;
    },
    [setActiveShift, setDevice],
  );
}
