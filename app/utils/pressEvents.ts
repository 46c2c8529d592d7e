/**
 * The press handling of react-native-web's Pressable and touchables, with one change: the
 * responder takes its new settings (above all `disabled`) in the commit that draws them, not in a
 * passive effect that a busy machine may run a good while later. Without it, a button drawn
 * enabled (after its screen's arrival guard, or when its request has ended) keeps ignoring
 * presses until that effect runs, and one drawn disabled keeps taking them.
 */
import { useDebugValue, useEffect, useLayoutEffect, useRef } from "react";
import PressResponder, {
  type EventHandlers,
  type PressResponderConfig,
} from "react-native-web/dist/modules/usePressEvents/PressResponder.js";

export default function usePressEvents(config: PressResponderConfig): EventHandlers {
  const responder = useRef<PressResponder | null>(null);
  responder.current ??= new PressResponder(config);
  const pressResponder = responder.current;
  useLayoutEffect(() => {
    pressResponder.configure(config);
  }, [config, pressResponder]);
  useEffect(() => () => pressResponder.reset(), [pressResponder]);
  useDebugValue(config);
  return pressResponder.getEventHandlers();
}
