// The host's edge script for the frameless Windows window
// (src/host/app/page/resize_edges.js): a primary press on the page's outer
// pixels asks the host to resize from that edge, only while the host says the
// window has edges; the press never reaches the page.
import { beforeAll, beforeEach, expect, test } from 'vitest';
import edgesSource from '../../../src/host/app/page/resize_edges.js?raw';

const key = 'cd'.repeat(32);
const posted: string[] = [];
const listeners: Array<(event: { data: unknown }) => void> = [];
const frame = (resizable: boolean) => {
  for (const listener of listeners) listener({ data: { event: 'frame', resizable } });
};
const W = window.innerWidth;
const H = window.innerHeight;

beforeAll(() => {
  (window as unknown as { chrome: unknown }).chrome = {
    webview: {
      postMessage: (text: string) => posted.push(text),
      addEventListener: (type: string, listener: (event: { data: unknown }) => void) => {
        if (type === 'message') listeners.push(listener);
      },
    },
  };
  new Function(edgesSource.replace('__KOVATUNE_BRIDGE_KEY__', key))();
});

beforeEach(() => {
  posted.length = 0;
});

// Presses at (x, y); gives what the host was sent and whether the page saw it.
const press = (x: number, y: number, button = 0) => {
  let pageSaw = false;
  const seen = () => {
    pageSaw = true;
  };
  document.body.addEventListener('mousedown', seen);
  const event = new MouseEvent('mousedown', { clientX: x, clientY: y, button, bubbles: true, cancelable: true });
  document.body.dispatchEvent(event);
  document.body.removeEventListener('mousedown', seen);
  return { sent: posted.map((text) => JSON.parse(text)), pageSaw, prevented: event.defaultPrevented };
};

test('before the host tells, and while maximized, the edges are the page', () => {
  expect(press(0, 0)).toEqual({ sent: [], pageSaw: true, prevented: false });
  frame(true);
  frame(false);
  expect(press(W - 1, H - 1)).toEqual({ sent: [], pageSaw: true, prevented: false });
});

test('each edge and corner of a restored window asks for its own resize', () => {
  frame(true);
  const cases: Array<[number, number, string]> = [
    [0, 300, 'left'],
    [4, 300, 'left'],
    [W - 1, 300, 'right'],
    [W - 5, 300, 'right'],
    [500, 0, 'top'],
    [500, H - 1, 'bottom'],
    [2, 2, 'topLeft'],
    [W - 2, 2, 'topRight'],
    [2, H - 2, 'bottomLeft'],
    [W - 2, H - 2, 'bottomRight'],
  ];
  for (const [x, y, edge] of cases) {
    posted.length = 0;
    expect(press(x, y), `${x},${y}`).toEqual({
      sent: [{ key, op: 'resize', edge }],
      pageSaw: false,
      prevented: true,
    });
  }
});

test('inside the edge, and with any other button, the press is the page', () => {
  frame(true);
  expect(press(5, 300)).toEqual({ sent: [], pageSaw: true, prevented: false });
  expect(press(W - 6, H - 6)).toEqual({ sent: [], pageSaw: true, prevented: false });
  expect(press(0, 300, 2)).toEqual({ sent: [], pageSaw: true, prevented: false });
});

test('over an edge the cursor shows the resize arrows, and only there', () => {
  frame(true);
  const move = (x: number, y: number) =>
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: x, clientY: y }));
  const rule = () =>
    Array.from(document.head.querySelectorAll('style'))
      .map((s) => s.textContent)
      .join('');
  move(0, 300);
  expect(rule()).toContain('cursor:ew-resize !important');
  move(W - 1, H - 1);
  expect(rule()).toContain('cursor:nwse-resize !important');
  move(500, 300);
  expect(rule()).toBe('');
  move(0, 0);
  frame(false);
  expect(rule()).toBe('');
});
