import { useEffect, useLayoutEffect, useRef } from 'react';
import { focusFirstPresent, keyboardLost, returnPlaces } from './keyboardReturn';

/**
 * When the user's own action took away the control the keyboard was on (the
 * prompt answered, an activity deleted, the day ended), gives the keyboard to
 * that control's place once the action has ended. A change from elsewhere
 * moves nothing, and neither does an action during which the user pressed
 * somewhere else on the page: the keyboard is then where the user left it.
 */
export function useKeyboardReturn(busy: boolean): void {
  // The control that last held the keyboard, then its places, as they stood when it did.
  const lastHeld = useRef<HTMLElement[]>([]);
  const pressedElsewhere = useRef(false);
  const wasBusy = useRef(busy);

  useEffect(() => {
    const remember = (event: FocusEvent) => {
      if (event.target instanceof HTMLElement) lastHeld.current = [event.target, ...returnPlaces(event.target)];
    };
    const press = (event: PointerEvent) => {
      const held = lastHeld.current[0];
      if (!(held && event.target instanceof Node && held.contains(event.target))) pressedElsewhere.current = true;
    };
    document.addEventListener('focusin', remember);
    document.addEventListener('pointerdown', press, true);
    return () => {
      document.removeEventListener('focusin', remember);
      document.removeEventListener('pointerdown', press, true);
    };
  }, []);

  // A layout effect: the keyboard is placed in the same frame that drew the action's outcome.
  useLayoutEffect(() => {
    if (!wasBusy.current && busy) pressedElsewhere.current = false;
    if (wasBusy.current && !busy && keyboardLost() && !pressedElsewhere.current) focusFirstPresent(lastHeld.current);
    wasBusy.current = busy;
  }, [busy]);
}
