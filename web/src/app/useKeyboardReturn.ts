import { useEffect, useLayoutEffect, useRef } from 'react';
import { focusFirstPresent, keyboardLost, returnPlaces } from './keyboardReturn';

/**
 * When the user's own action took away the control the keyboard was on (the
 * prompt answered, an activity deleted, the day ended), gives the keyboard to
 * that control's place once the action has ended. A change from elsewhere
 * moves nothing.
 */
export function useKeyboardReturn(busy: boolean): void {
  // The control that last held the keyboard, then its places, as they stood when it did.
  const lastHeld = useRef<HTMLElement[]>([]);
  const wasBusy = useRef(busy);

  useEffect(() => {
    const remember = (event: FocusEvent) => {
      if (event.target instanceof HTMLElement) lastHeld.current = [event.target, ...returnPlaces(event.target)];
    };
    document.addEventListener('focusin', remember);
    return () => document.removeEventListener('focusin', remember);
  }, []);

  // A layout effect: the keyboard is placed in the same frame that drew the action's outcome.
  useLayoutEffect(() => {
    if (wasBusy.current && !busy && keyboardLost()) focusFirstPresent(lastHeld.current);
    wasBusy.current = busy;
  }, [busy]);
}
