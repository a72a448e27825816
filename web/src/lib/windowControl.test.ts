import { describe, expect, it, vi } from 'vitest';
import type { KovatuneShell } from './shell-api';

const shell = vi.hoisted(() => {
  const s = {
    invoke: vi.fn(),
    window: {
      minimize: vi.fn(async () => {}),
      toggleMaximize: vi.fn(async () => {}),
      close: vi.fn(async () => {}),
      startDragging: vi.fn(async () => {}),
      isMaximized: vi.fn(async () => false),
    },
    listener: undefined as undefined | (() => void),
    unsubscribe: vi.fn(),
    onResized: vi.fn((l: () => void) => {
      s.listener = l;
      return s.unsubscribe;
    }),
  };
  (window as unknown as { __KOVATUNE__: unknown }).__KOVATUNE__ = s as unknown as KovatuneShell;
  return s;
});

import { trackMaximized, windowControl } from './windowControl';

describe('windowControl in the shell', () => {
  it.each([
    ['min', 'minimize'],
    ['max', 'toggleMaximize'],
    ['close', 'close'],
  ] as const)('%s calls %s', (action, op) => {
    windowControl(action);
    expect(shell.window[op]).toHaveBeenCalledTimes(1);
  });

  it('ignores a refused operation', async () => {
    shell.window.minimize.mockRejectedValueOnce('denied');
    shell.window.close.mockImplementationOnce(() => {
      throw new Error('denied');
    });
    expect(() => windowControl('min')).not.toThrow();
    expect(() => windowControl('close')).not.toThrow();
    await Promise.resolve();
  });
});

describe('trackMaximized', () => {
  it('follows is-maximized on every resize until unsubscribed', async () => {
    const seen: boolean[] = [];
    const stop = trackMaximized((m) => seen.push(m));
    await vi.waitFor(() => expect(seen).toEqual([false]));
    shell.window.isMaximized.mockResolvedValueOnce(true);
    shell.listener!();
    await vi.waitFor(() => expect(seen).toEqual([false, true]));
    shell.window.isMaximized.mockRejectedValueOnce('denied');
    shell.listener!();
    stop();
    expect(shell.unsubscribe).toHaveBeenCalledTimes(1);
    shell.listener!();
    await new Promise((r) => setTimeout(r, 0));
    expect(seen).toEqual([false, true]);
  });
});
