/**
 * The one way to draw a one-of choice: a group the page exposes as `radiogroup`, named by its
 * visible label, whose options are radios. The arrow keys move the choice within the group, as a
 * screen reader's user expects of radios.
 */
import { createContext, type ReactNode, type Ref, useContext, useRef } from "react";
import { Pressable, type PressableProps, type StyleProp, View, type ViewStyle } from "react-native";

const RadioGroupContext = createContext<string | null>(null);

export interface RadioProps {
  role: "radio";
  "aria-checked": boolean;
}

const MOVES: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

/** The radios of `group` itself (not of a group inside it) that can be chosen. */
function radiosOf(group: HTMLElement): HTMLElement[] {
  return [...group.querySelectorAll<HTMLElement>('[role="radio"]')].filter(
    (radio) =>
      radio.closest('[role="radiogroup"]') === group && radio.getAttribute("aria-disabled") !== "true",
  );
}

/** Moves the choice of the group that holds `target` by `step` options, wrapping round. */
function moveChoice(group: HTMLElement, target: HTMLElement, step: number): boolean {
  const radios = radiosOf(group);
  const at = radios.findIndex((radio) => radio === target || radio.contains(target));
  if (at < 0 || radios.length < 2) return false;
  const next = radios[(at + step + radios.length) % radios.length] as HTMLElement;
  next.focus();
  next.click();
  return true;
}

export function RadioGroup(props: {
  /** The group's visible label, which names it. */
  label: string;
  children: ReactNode;
  style?: StyleProp<ViewStyle>;
  testID?: string;
}) {
  const ref = useRef<View>(null);
  const onKeyDown = (event: { key: string; target: unknown; preventDefault: () => void }) => {
    const step = MOVES[event.key];
    const group = ref.current as unknown as HTMLElement | null;
    if (!step || !group || typeof HTMLElement === "undefined" || !(event.target instanceof HTMLElement))
      return;
    if (moveChoice(group, event.target, step)) event.preventDefault();
  };
  return (
    <RadioGroupContext.Provider value={props.label}>
      <View
        ref={ref}
        role="radiogroup"
        aria-label={props.label}
        style={props.style}
        testID={props.testID}
        {...({ onKeyDown } as object)}
      >
        {props.children}
      </View>
    </RadioGroupContext.Provider>
  );
}

function radioProps(chosen: boolean): RadioProps {
  return { role: "radio", "aria-checked": chosen };
}

/**
 * The props of an option of the enclosing `RadioGroup`. A radio outside any group is a fault of
 * the screen: it fails while developing and testing, and is reported in the console otherwise.
 */
export function useRadio(): (chosen: boolean) => RadioProps {
  const group = useContext(RadioGroupContext);
  if (group === null) {
    const fault = "Un choix exclusif est dessiné hors d'un groupe de boutons radio.";
    if (import.meta.env.DEV || import.meta.env.MODE === "test") throw new Error(fault);
    console.error(fault);
  }
  return radioProps;
}

/** An option of the enclosing `RadioGroup`: a pressable radio, checked when `chosen`. */
export function Radio(props: PressableProps & { chosen: boolean; ref?: Ref<View> }) {
  const { chosen, ...pressable } = props;
  const radio = useRadio();
  return <Pressable {...pressable} {...radio(chosen)} />;
}

/**
 * For a chip that is one option of a choice wherever it stands: a radio inside a `RadioGroup`,
 * an on/off button (pressed or not) outside one.
 */
export function useChoiceProps(): (
  chosen: boolean,
) => RadioProps | { role: "button"; "aria-pressed": boolean } {
  const inGroup = useContext(RadioGroupContext) !== null;
  return inGroup ? radioProps : (chosen) => ({ role: "button", "aria-pressed": chosen });
}
