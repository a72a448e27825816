// Keyboard focus for the page's dialogs: which controls Tab can reach
// inside a box, and the wrap-around that keeps Tab from leaving it.

const FOCUSABLE = [
  'button',
  'a[href]',
  'input',
  'select',
  'textarea',
  '[tabindex]',
  '[contenteditable="true"]',
].join(',');

/** The controls inside `root` that Tab stops on, in document order. */
export function tabbableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) =>
      el.tabIndex >= 0 &&
      !(el as HTMLButtonElement).disabled &&
      !el.closest('[inert], [hidden]') &&
      el.getAttribute('aria-hidden') !== 'true',
  );
}

/**
 * Handles one Tab key press for a dialog box: from the last control it goes
 * to the first and back with Shift, and focus found anywhere outside the box
 * is brought back in. Other keys, and Tab between two inner controls, are
 * left to the browser. Returns whether it moved focus itself.
 */
export function keepTabInside(
  e: Pick<KeyboardEvent, 'key' | 'shiftKey' | 'preventDefault'>,
  box: HTMLElement,
): boolean {
  if (e.key !== 'Tab') return false;
  const stops = tabbableIn(box);
  const active = box.ownerDocument.activeElement;
  let target: HTMLElement | undefined;
  if (stops.length === 0) target = box;
  else if (!active || !box.contains(active)) target = e.shiftKey ? stops[stops.length - 1] : stops[0];
  else if (e.shiftKey && (active === stops[0] || active === box)) target = stops[stops.length - 1];
  else if (!e.shiftKey && active === stops[stops.length - 1]) target = stops[0];
  if (!target) return false;
  e.preventDefault();
  target.focus();
  return true;
}
