/**
 * How a pressable exposes its part in a choice. The web view drops React Native's
 * `accessibilityState.selected` on a button, so a chosen option is given the web's own roles:
 * one of several is a radio (`aria-checked`, drawn by `RadioGroup`), an on/off button is pressed or
 * not (`aria-pressed`), and a tab of a tab list is selected (`aria-selected`).
 */
export type ChoiceKind = "radio" | "toggle" | "tab";

export interface ChoiceProps {
  role: "button" | "tab";
  "aria-pressed"?: boolean;
  "aria-selected"?: boolean;
}

/** An on/off button or a tab. A one-of choice is a radio of a `RadioGroup` (`useRadio`), never this. */
export function choiceProps(kind: "toggle" | "tab", chosen: boolean): ChoiceProps {
  if (kind === "tab") return { role: "tab", "aria-selected": chosen };
  return { role: "button", "aria-pressed": chosen };
}

/** The container of tabs (a tab list), named by `label`. */
export function tabListProps(label: string): { role: "tablist"; "aria-label": string } {
  return { role: "tablist", "aria-label": label };
}

/**
 * A bar that shows an amount: named, with its value for assistive technology; a progress towards
 * a goal (the stamps of a card) or a measure (a bar of a chart).
 */
export function meterProps(
  label: string,
  now: number,
  max: number,
  text?: string,
  role: "progressbar" | "meter" = "progressbar",
): {
  role: "progressbar" | "meter";
  "aria-label": string;
  "aria-valuemin": number;
  "aria-valuemax": number;
  "aria-valuenow": number;
  "aria-valuetext"?: string;
} {
  const bounded = Math.max(0, Math.min(now, max));
  return {
    role,
    "aria-label": label,
    "aria-valuemin": 0,
    "aria-valuemax": max,
    "aria-valuenow": bounded,
    ...(text ? { "aria-valuetext": text } : {}),
  };
}
