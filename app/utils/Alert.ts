/**
 * The one alert facade of the interface. The store holds at most one alert: a new one replaces
 * the alert shown, whose button actions then never run. `AlertHost` draws it.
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

let current: AlertRecord | null = null;
let counter = 0;
const listeners = new Set<Listener>();

function notify(): void {
  for (const listener of [...listeners]) listener();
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
    if (current || (focused && !focused.closest('[role="alert"]'))) return;
    if (!control.isConnected || control.closest("[inert]")) return;
    focusElement(control);
  }, 0);
}

/** Makes a new alert current, replacing any alert shown. */
export function pushAlert(title: string, message?: string, buttons?: AlertButton[]): void {
  if (!current && !actionRunning) raiser = focusedControl();
  counter += 1;
  current = {
    id: counter,
    title,
    message,
    buttons: buttons && buttons.length > 0 ? buttons : [{ text: "OK" }],
  };
  notify();
}

/** Closes the current alert, then runs the pressed button's action, if any. */
export function dismissAlert(button?: AlertButton): void {
  current = null;
  notify();
  actionRunning = true;
  try {
    button?.onPress?.();
  } finally {
    actionRunning = false;
  }
  if (!current) giveFocusBack();
}

export function getCurrent(): AlertRecord | null {
  return current;
}

export function subscribe(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export const alertStore = { pushAlert, dismissAlert, getCurrent, subscribe };

export const Alert = {
  alert(title: string, message?: string, buttons?: AlertButton[]): void {
    pushAlert(title, message, buttons);
  },
  prompt(..._args: unknown[]): void {
    console.warn("[Alert] Alert.prompt n'est pas supporté sur web — non utilisé dans ce projet");
  },
};

export default Alert;
