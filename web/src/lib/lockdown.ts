// Makes the web view behave as an application: no context menu, none of
// the browser's own shortcuts, no zoom, no dragging and no dropped files.

export interface KeyLike {
  key?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

const anyModifierKeys = new Set(['f12', 'f5', 'f7', 'f3', 'browserback', 'browserforward']);
const ctrlKeys = new Set(['f', 'g', 'p', 's', 'u', 'r', 'o', 'j', 'h', '+', '-', '=', '0', 'l', 'n', 't']);
const ctrlShiftKeys = new Set(['i', 'j', 'c', 'k', 'r', 'delete']);
const altKeys = new Set(['arrowleft', 'arrowright', 'home']);

/** True for the browser shortcuts the page swallows; editing keys pass. */
export function shouldSuppressKey(e: KeyLike): boolean {
  // With Shift held a letter arrives upper-case: Ctrl+Shift+I is "I".
  const key = (e.key ?? '').toLowerCase();
  const ctrl = e.ctrlKey || e.metaKey;
  if (anyModifierKeys.has(key)) return true;
  if (ctrl && ctrlKeys.has(key)) return true;
  if (ctrl && e.shiftKey && ctrlShiftKeys.has(key)) return true;
  if (e.altKey && altKeys.has(key)) return true;
  return false;
}

/** Adds the listeners to the document; returns their removal. */
export function installLockdown(doc: Document = document): () => void {
  const prevent = (e: Event) => e.preventDefault();
  const onKeyDown = (e: KeyboardEvent) => {
    if (!shouldSuppressKey(e)) return;
    e.preventDefault();
    e.stopPropagation();
  };
  const onWheel = (e: WheelEvent) => {
    if (e.ctrlKey) e.preventDefault();
  };
  doc.addEventListener('contextmenu', prevent);
  // Capture phase, so the page's own listeners never see a swallowed key.
  doc.addEventListener('keydown', onKeyDown, true);
  doc.addEventListener('wheel', onWheel, { passive: false });
  doc.addEventListener('dragstart', prevent);
  // A drop only reaches the page when dragover was cancelled; otherwise the
  // web view opens the dropped file itself.
  doc.addEventListener('dragover', prevent);
  doc.addEventListener('drop', prevent);
  return () => {
    doc.removeEventListener('contextmenu', prevent);
    doc.removeEventListener('keydown', onKeyDown, true);
    doc.removeEventListener('wheel', onWheel);
    doc.removeEventListener('dragstart', prevent);
    doc.removeEventListener('dragover', prevent);
    doc.removeEventListener('drop', prevent);
  };
}
