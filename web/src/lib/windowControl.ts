import { useCallback, useEffect, useState } from 'react';
import { getShell } from './shell-api';
import type { WindowAction } from '../types';

/** Runs a title-bar button's action; outside the shell it does nothing. */
export function windowControl(action: WindowAction): void {
  const win = getShell()?.window;
  if (!win) return;
  try {
    const op =
      action === 'min' ? win.minimize() : action === 'max' ? win.toggleMaximize() : win.close();
    // A refused window operation simply leaves the window as it is.
    Promise.resolve(op).catch(() => {});
  } catch {
    // Same as a rejection: nothing to tell the user.
  }
}

/**
 * Follows the window's maximized state through is-maximized and the resized
 * event. Returns the unsubscribe; answers after it are dropped.
 */
export function trackMaximized(store: (maximized: boolean) => void): () => void {
  const shell = getShell();
  if (!shell) return () => {};
  let alive = true;
  const ask = () => {
    try {
      Promise.resolve(shell.window.isMaximized()).then(
        (value) => {
          if (alive && typeof value === 'boolean') store(value);
        },
        () => {},
      );
    } catch {
      // The last known state stays.
    }
  };
  ask();
  let unsubscribe: (() => void) | undefined;
  try {
    const answer = shell.onResized(ask);
    if (typeof answer === 'function') unsubscribe = answer;
  } catch {
    // Without the event the state only follows the preview toggle.
  }
  return () => {
    alive = false;
    try {
      unsubscribe?.();
    } catch {
      // Nothing left to clean up.
    }
  };
}

/**
 * `maximized` starts true (the window opens maximized) until the shell says
 * otherwise. The toggle flips it only where no shell window reports it.
 */
export function useMaximized(): [boolean, () => void] {
  const [maximized, setMaximized] = useState(true);
  useEffect(() => trackMaximized(setMaximized), []);
  const togglePreview = useCallback(() => {
    if (!getShell()) setMaximized((m) => !m);
  }, []);
  return [maximized, togglePreview];
}
