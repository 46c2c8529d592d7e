/**
 * The one alert facade of the interface. Alerts queue: a new one never replaces one the user has
 * not answered, it waits its turn (an alert identical to one shown or waiting is not added again).
 * `AlertHost` draws the first; answering it shows the next. `whenNoAlerts` waits until none is left.
 */

import { focusElement } from "./focus";

export type AlertButtonStyle = "default" | "cancel" | "destructive";

export interface AlertButton {
  text?: string;
  onPress?: () => void;
  style?: AlertButtonStyle;
}

export interface AlertRecord {
  id: number;
  title: string;
  message?: string;
  buttons: AlertButton[];
}

type Listener = () => void;

/** The alert shown first, then those waiting, in the order they were raised. */
let queue: AlertRecord[] = [];
let counter = 0;
const listeners = new Set<Listener>();
let emptied: (() => void)[] = [];

function notify(): void {
  for (const listener of [...listeners]) listener();
  if (queue.length === 0 && emptied.length > 0) {
    const waiting = emptied;
    emptied = [];
    for (const resolve of waiting) resolve();
  }
}

function sameAlert(
  a: AlertRecord,
  title: string,
  message: string | undefined,
  buttons: AlertButton[],
): boolean {
  return (
    a.title === title &&
    (a.message ?? "") === (message ?? "") &&
    a.buttons.length === buttons.length &&
    a.buttons.every((button, i) => button.text === buttons[i]?.text && button.style === buttons[i]?.style)
  );
}

/** The control that had the focus when the first of the alerts shown was raised. */
let raiser: HTMLElement | null = null;
/** True while a button's action runs: an alert it raises leads back to the same control. */
let actionRunning = false;

function focusedControl(): HTMLElement | null {
  if (typeof document === "undefined") return null;
  const node = document.activeElement;
  return node instanceof HTMLElement && node !== document.body ? node : null;
}

/**
 * Once the alerts are closed and their buttons' actions have run, the focus goes back to the
 * control that raised them, unless an action put it somewhere else (a sheet it opened) or the
 * control is gone or out of reach.
 */
function giveFocusBack(): void {
  const control = raiser;
  raiser = null;
  if (!control || typeof window === "undefined") return;
  window.setTimeout(() => {
    const focused = focusedControl();
    if (queue.length > 0 || (focused && !focused.closest('[role="alert"]'))) return;
    if (!control.isConnected || control.closest("[inert]")) return;
    focusElement(control);
  }, 0);
}

/**
 * Adds an alert after those not answered yet (shown at once when there is none). An alert identical
 * to one shown or waiting (same title, message and buttons) is not added again: that one is
 * answered. Gives the alert's record.
 */
export function pushAlert(title: string, message?: string, buttons?: AlertButton[]): AlertRecord {
  const given = buttons && buttons.length > 0 ? buttons : [{ text: "OK" }];
  const twin = queue.find((alert) => sameAlert(alert, title, message, given));
  if (twin) return twin;
  if (queue.length === 0 && !actionRunning) raiser = focusedControl();
  counter += 1;
  const record: AlertRecord = { id: counter, title, message, buttons: given };
  queue = [...queue, record];
  notify();
  return record;
}

/** Closes the alert shown, then runs the pressed button's action, if any; the next one shows. */
export function dismissAlert(button?: AlertButton): void {
  if (queue.length === 0) return;
  queue = queue.slice(1);
  actionRunning = true;
  try {
    notify();
    button?.onPress?.();
  } finally {
    actionRunning = false;
  }
  if (queue.length === 0) giveFocusBack();
}

/** The alert shown (the first not answered), or null. */
export function getCurrent(): AlertRecord | null {
  return queue[0] ?? null;
}

/** Whether an alert is still shown or waiting to be (not answered yet). */
export function isUnanswered(record: AlertRecord): boolean {
  return queue.includes(record);
}

/** Resolves once no alert is left: at once when none is shown. */
export function whenNoAlerts(): Promise<void> {
  if (queue.length === 0) return Promise.resolve();
  return new Promise((resolve) => emptied.push(resolve));
}

/** Drops every alert without running any button (between tests). */
export function clearAlerts(): void {
  queue = [];
  raiser = null;
  notify();
}

export function subscribe(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export const alertStore = { pushAlert, dismissAlert, getCurrent, subscribe, whenNoAlerts };

export const Alert = {
  /** Raises an alert after those not answered yet (see `pushAlert`). */
  alert(title: string, message?: string, buttons?: AlertButton[]): AlertRecord {
    return pushAlert(title, message, buttons);
  },
  prompt(..._args: unknown[]): void {
    console.warn("[Alert] Alert.prompt n'est pas supporté sur web — non utilisé dans ce projet");
  },
};

export default Alert;
