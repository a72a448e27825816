import { describe, expect, it, vi } from 'vitest';
import type { KovatuneShell } from './shell-api';

// The shell must exist before the page's modules load, as in the host.
const invoke = vi.hoisted(() => {
  const fn = vi.fn();
  (window as unknown as { __KOVATUNE__: unknown }).__KOVATUNE__ = {
    invoke: fn,
    window: {},
    onResized: () => () => {},
  } as unknown as KovatuneShell;
  return fn;
});

import { fetchStartupData } from './boot';
import { inShell, invokeWithFallback } from './invoke';

describe('in the shell', () => {
  it('calls the bridge with an empty argument object by default', async () => {
    expect(inShell).toBe(true);
    invoke.mockResolvedValueOnce({ ok: 1 });
    await expect(invokeWithFallback('sys_info', {}, () => 'sample')).resolves.toEqual({ ok: 1 });
    expect(invoke).toHaveBeenLastCalledWith('sys_info', {});
    invoke.mockResolvedValueOnce(null);
    await invokeWithFallback('open_url', null, () => null, { url: 'https://x' });
    expect(invoke).toHaveBeenLastCalledWith('open_url', { url: 'https://x' });
  });

  it('turns any rejection into the fallback', async () => {
    invoke.mockRejectedValueOnce('link nao permitido');
    await expect(invokeWithFallback('open_url', 'fb', () => 'sample')).resolves.toBe('fb');
    invoke.mockImplementationOnce(() => {
      throw new Error('bridge gone');
    });
    await expect(invokeWithFallback('live_stats', null, () => 'sample')).resolves.toBeNull();
  });

  it.each([
    ['null / object / non-list checks', null, { a: 1 }, { checks: 'x' }],
    ['string / null / list', 'oops', null, []],
  ])('replaces wrong-shaped start-up answers (%s)', async (_label, inv, games, scan) => {
    const answers: Record<string, unknown> = { sys_info: inv, games_list: games, scan_pc: scan };
    invoke.mockImplementation(async (command: string) => answers[command]);
    await expect(fetchStartupData()).resolves.toEqual({ inventory: {}, games: [], scan: null });
  });

  it('falls back per call when the bridge rejects', async () => {
    invoke.mockImplementation(async (command: string) => {
      if (command === 'games_list') return [{ nome: 'Jogo', plataforma: 'Steam' }, { nome: null }];
      throw new Error('fail');
    });
    await expect(fetchStartupData()).resolves.toEqual({
      inventory: {},
      games: [{ nome: 'Jogo', plataforma: 'Steam' }],
      scan: null,
    });
  });
});
