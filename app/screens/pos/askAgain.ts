import { Alert, type AlertButton, isUnanswered, subscribe } from "@/utils/Alert";

/**
 * Asks whether to send a write again after its answer was lost. Resolves true for `again`, false
 * for `without`, and false as well when the alert goes without an answer (alerts cleared), so
 * that the flow waiting on it always goes on.
 */
export function askAgain(title: string, message: string, again: string, without: string): Promise<boolean> {
  return new Promise((resolve) => {
    let settled = false;
    const settle = (answer: boolean) => {
      if (settled) return;
      settled = true;
      unsubscribe();
      resolve(answer);
    };
    const buttons: AlertButton[] = [
      { text: without, style: "cancel", onPress: () => settle(false) },
      { text: again, onPress: () => settle(true) },
    ];
    const mine = Alert.alert(title, message, buttons);
    // A button's action runs right after its alert is closed: an alert gone otherwise answers false.
    const unsubscribe = subscribe(() => {
      if (!isUnanswered(mine)) queueMicrotask(() => settle(false));
    });
  });
}
