// Elements carrying data-drag-region act as the frameless window's title
// bar: a primary press right on such an element (not on a clickable element
// inside it) moves the window, a double press toggles maximize. The host
// starts the move only once the pointer travels, so the second press of a
// double press is not swallowed by the window manager's grab.
(() => {
  'use strict';
  const shell = window.__KOVATUNE__;
  if (!shell) return;
  const ATTRIBUTE = 'data-drag-region';
  const CLICKABLE = 'a[href],button,input,select,textarea,label,summary,[contenteditable=""],' +
    '[contenteditable="true"],[tabindex],[role="button"],[role="link"],[role="checkbox"],' +
    '[role="menuitem"],[role="tab"],[role="switch"]';

  window.addEventListener(
    'mousedown',
    (event) => {
      if (event.button !== 0) return;
      const target = event.target;
      if (!(target instanceof Element) || !target.hasAttribute(ATTRIBUTE)) return;
      if (target.matches(CLICKABLE)) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      const done = event.detail === 2 ? shell.window.toggleMaximize() : shell.window.startDragging();
      done.catch(() => {});
    },
    true,
  );
})();
