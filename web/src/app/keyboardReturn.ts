// Where the keyboard goes when the control that held it leaves the page, so
// that it never falls back to the top of the document. The markup says it:
// a list marked `data-keyboard-list` offers the item after the one that left,
// then the one before; a place marked `data-keyboard-return` names, by id, its
// stable control (or a box whose first control it is). Nearest place first.

const controlSelector = 'button, input, select, textarea, a[href], [tabindex]';

/** The controls that may take the keyboard from `element` once it has gone, nearest first. */
export function returnPlaces(element: Element): HTMLElement[] {
  const places: HTMLElement[] = [];
  let inside: Element = element;
  for (let place = element.parentElement; place; inside = place, place = place.parentElement) {
    if (place.hasAttribute('data-keyboard-list')) {
      for (const item of [inside.nextElementSibling, inside.previousElementSibling]) {
        if (item instanceof HTMLElement) places.push(item);
      }
    }
    const home = place.getAttribute('data-keyboard-return');
    const found = home ? document.getElementById(home) : null;
    if (found) places.push(found);
  }
  return places;
}

/** Gives the keyboard to the first of `candidates` still on the page and usable; false when none is. */
export function focusFirstPresent(candidates: readonly HTMLElement[]): boolean {
  for (const candidate of candidates) {
    if (!candidate.isConnected) continue;
    const control = candidate.matches(controlSelector) ? candidate : candidate.querySelector<HTMLElement>(controlSelector);
    if (!control || control.matches(':disabled')) continue;
    control.focus();
    if (document.activeElement === control) return true;
  }
  return false;
}

/** The keyboard is nowhere: the control that held it has gone. */
export function keyboardLost(): boolean {
  return document.activeElement === null || document.activeElement === document.body;
}
