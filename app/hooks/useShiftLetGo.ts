import { useCallback } from "react";
import { usePos } from "@/context/PosContext";
import { losesShift, SHIFT_LET_GO_TITLE, shiftLetGoMessage, UNKNOWN_DEVICE_TEXT } from "@/models/shift";
import { Alert } from "@/utils/Alert";

/**
 * Lets go of a shift that is no longer this till's, given the back-end's refusal: the shift is
 * dropped (and the device too when the back-end does not know it, so the next opening registers this
 * machine again), the cashier is told why in one alert, and the tab shows the shift opening.
 * Answers whether the refusal was one of those; any other refusal is left to the caller.
 */
export function useShiftLetGo(): (refusal: string | null | undefined) => boolean {
  const { setActiveShift, setDevice } = usePos();
  return useCallback(
    (refusal) => {
      if (!refusal || !losesShift(refusal)) return false;
      if (refusal.trim().startsWith(UNKNOWN_DEVICE_TEXT)) setDevice(null);
      setActiveShift(null);
      Alert.alert(SHIFT_LET_GO_TITLE, shiftLetGoMessage(refusal));
      return true;
    },
    [setActiveShift, setDevice],
  );
}
