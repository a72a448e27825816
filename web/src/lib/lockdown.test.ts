import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installLockdown, shouldSuppressKey } from './lockdown';

const none = { ctrlKey: false, metaKey: false, shiftKey: false, altKey: false };

describe('shouldSuppressKey', () => {
  it.each([
    ['I', { ctrlKey: true, shiftKey: true }, true],
    ['r', { ctrlKey: true }, true],
    ['R', { ctrlKey: true, shiftKey: true }, true],
    ['F5', {}, true],
    ['F12', { altKey: true }, true],
    ['ArrowLeft', { altKey: true }, true],
    ['BrowserBack', {}, true],
    ['=', { metaKey: true }, true],
    ['Delete', { ctrlKey: true, shiftKey: true }, true],
    ['i', { ctrlKey: true }, false],
    ['c', { ctrlKey: true }, false],
    ['v', { ctrlKey: true }, false],
    ['a', { ctrlKey: true }, false],
    ['Delete', { ctrlKey: true }, false],
    ['ArrowLeft', {}, false],
    ['r', {}, false],
    ['Escape', {}, false],
    [undefined, { ctrlKey: true }, false],
  ])('%j with %j → %j', (key, mods, suppressed) => {
    expect(shouldSuppressKey({ ...none, ...mods, key })).toBe(suppressed);
  });
});

describe('installLockdown', () => {
  let remove: () => void;
  beforeEach(() => {
    remove = installLockdown();
  });
  afterEach(() => remove());

  function press(key: string, mods: Partial<typeof none> = {}) {
    const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...mods });
    document.body.dispatchEvent(event);
    return event;
  }

  it('keeps swallowed keys from later listeners and lets Escape reach a modal', () => {
    const modal = vi.fn();
    window.addEventListener('keydown', modal);
    try {
      expect(press('I', { ctrlKey: true, shiftKey: true }).defaultPrevented).toBe(true);
      expect(press('F5').defaultPrevented).toBe(true);
      expect(modal).not.toHaveBeenCalled();
      expect(press('Escape').defaultPrevented).toBe(false);
      expect(press('c', { ctrlKey: true }).defaultPrevented).toBe(false);
      expect(modal.mock.calls.map(([e]) => (e as KeyboardEvent).key)).toEqual(['Escape', 'c']);
    } finally {
      window.removeEventListener('keydown', modal);
    }
  });

  it.each([
    ['contextmenu', () => new MouseEvent('contextmenu', { bubbles: true, cancelable: true }), true],
    ['ctrl+wheel', () => new WheelEvent('wheel', { ctrlKey: true, bubbles: true, cancelable: true }), true],
    ['plain wheel', () => new WheelEvent('wheel', { bubbles: true, cancelable: true }), false],
    ['dragstart', () => new Event('dragstart', { bubbles: true, cancelable: true }), true],
    ['dragover', () => new Event('dragover', { bubbles: true, cancelable: true }), true],
    ['drop', () => new Event('drop', { bubbles: true, cancelable: true }), true],
  ])('%s → default prevented %j', (_name, make, prevented) => {
    const event = make();
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(prevented);
  });

  it('stops everything once removed', () => {
    remove();
    expect(press('F5').defaultPrevented).toBe(false);
    remove = installLockdown();
  });
});
