// The host's page-side bridge script (src/host/app/page/bridge.js) on
// WebView2's transport: numbered requests over window.chrome.webview, answers
// and the resized event coming back as messages. The WebKit transport is
// covered by the real app under Xvfb (tests/e2e-app).
import { beforeAll, expect, test, vi } from 'vitest';
import bridgeSource from '../../../src/host/app/page/bridge.js?raw';
import type { KovatuneShell } from './shell-api';

const key = 'ab'.repeat(32);
const posted: string[] = [];
const listeners: Array<(event: { data: unknown }) => void> = [];
const deliver = (data: unknown) => {
  for (const listener of listeners) listener({ data });
};
const lastRequest = () => JSON.parse(posted[posted.length - 1]) as Record<string, unknown>;
let shell: KovatuneShell;

beforeAll(() => {
  (window as unknown as { chrome: unknown }).chrome = {
    webview: {
      postMessage: (text: string) => posted.push(text),
      addEventListener: (type: string, listener: (event: { data: unknown }) => void) => {
        if (type === 'message') listeners.push(listener);
      },
    },
  };
  new Function(bridgeSource.replace('__KOVATUNE_BRIDGE_KEY__', key))();
  shell = window.__KOVATUNE__ as KovatuneShell;
});

test('a call posts JSON text with the key and a number, and settles with its own answer', async () => {
  const first = shell.invoke('live_stats');
  const one = lastRequest();
  const second = shell.invoke('open_url', { url: 'ftp://x' });
  const two = lastRequest();
  expect(one).toEqual({ key, id: one.id, op: 'invoke', command: 'live_stats', args: {} });
  expect(two).toMatchObject({ key, op: 'invoke', command: 'open_url', args: { url: 'ftp://x' } });
  expect(two.id).not.toBe(one.id);
  // Out of order, with an answer nobody waits for in between.
  deliver({ id: two.id, ok: false, value: 'link nao permitido' });
  deliver({ id: 99999, ok: true, value: 'stray' });
  deliver({ id: one.id, ok: true, value: { cpu: 3 } });
  await expect(second).rejects.toBe('link nao permitido');
  await expect(first).resolves.toEqual({ cpu: 3 });
});

test('window operations go out by name', async () => {
  const answer = shell.window.isMaximized();
  const request = lastRequest();
  expect(request).toEqual({ key, id: request.id, op: 'window', action: 'isMaximized' });
  deliver({ id: request.id, ok: true, value: true });
  await expect(answer).resolves.toBe(true);
});

test('the resized event reaches every listener until it unsubscribes', () => {
  const a = vi.fn();
  const b = vi.fn();
  const stopA = shell.onResized(a);
  shell.onResized(b);
  deliver({ event: 'resized' });
  stopA();
  deliver({ event: 'resized' });
  expect(a).toHaveBeenCalledTimes(1);
  expect(b).toHaveBeenCalledTimes(2);
});

test('page code that replaces built-ins after the bridge never sees the key', async () => {
  const seen: string[] = [];
  const saved = { assign: Object.assign, stringify: JSON.stringify, then: Promise.prototype.then };
  const record = (value: unknown) => {
    try {
      seen.push(String(saved.stringify(value)));
    } catch {
      seen.push(String(value));
    }
  };
  Object.assign = ((...objects: object[]) => {
    objects.forEach(record);
    return saved.assign(...(objects as [object]));
  }) as typeof Object.assign;
  JSON.stringify = ((value: unknown, ...rest: []) => {
    record(value);
    return saved.stringify(value, ...rest);
  }) as typeof JSON.stringify;
  Object.defineProperty(Object.prototype, 'toJSON', {
    configurable: true,
    writable: true,
    value(this: unknown) {
      seen.push(Object.keys(this as object).join(','));
      return this;
    },
  });
  try {
    const call = shell.invoke('sys_info', {});
    deliver({ id: lastRequest().id, ok: true, value: {} });
    await call;
  } finally {
    Object.assign = saved.assign;
    JSON.stringify = saved.stringify;
    delete (Object.prototype as { toJSON?: unknown }).toJSON;
  }
  expect(seen.join('\n')).not.toContain(key);
  expect(seen.join('\n')).not.toMatch(/(^|,)key(,|$)/m);
});
