// WebView2 only: the web view covers the whole frameless window and takes
// every pointer event over it, so the window's resize edges are the page's
// outer pixels. Over them the cursor shows the resize arrows; a primary press
// there asks the host to start the system's own resize from that edge. The
// host says whether the window has edges at all (not when maximized).
(() => {
  'use strict';
  const key = '__KOVATUNE_BRIDGE_KEY__';
  const webview = window.chrome && window.chrome.webview;
  if (!webview || window.top !== window) return;

  const post = webview.postMessage.bind(webview);
  const stringify = JSON.stringify;
  const createObject = Object.create;
  const addListener = window.addEventListener.bind(window);
  const EDGE = 5; // CSS px, scaled with the window's DPI like the page
  const CURSORS = {
    top: 'ns-resize',
    bottom: 'ns-resize',
    left: 'ew-resize',
    right: 'ew-resize',
    topLeft: 'nwse-resize',
    bottomRight: 'nwse-resize',
    topRight: 'nesw-resize',
    bottomLeft: 'nesw-resize',
  };

  let resizable = false;
  webview.addEventListener('message', (event) => {
    const data = event.data;
    if (data !== null && typeof data === 'object' && data.event === 'frame') {
      resizable = data.resizable === true;
      if (!resizable) showCursor('');
    }
  });

  const edgeAt = (x, y) => {
    if (!resizable) return '';
    const top = y < EDGE;
    const bottom = y >= window.innerHeight - EDGE;
    const left = x < EDGE;
    const right = x >= window.innerWidth - EDGE;
    if (top) return left ? 'topLeft' : right ? 'topRight' : 'top';
    if (bottom) return left ? 'bottomLeft' : right ? 'bottomRight' : 'bottom';
    return left ? 'left' : right ? 'right' : '';
  };

  // One style rule over everything while the pointer is on an edge, so the
  // page's own cursors (buttons under the edge) do not hide the arrows.
  let style = null;
  let shown = '';
  const showCursor = (edge) => {
    if (edge === shown) return;
    shown = edge;
    if (style === null) {
      if (!document.head) return;
      style = document.createElement('style');
      document.head.appendChild(style);
    }
    style.textContent = edge ? `*,*::before,*::after{cursor:${CURSORS[edge]} !important}` : '';
  };

  addListener('mousemove', (event) => showCursor(edgeAt(event.clientX, event.clientY)), true);
  addListener('mouseleave', () => showCursor(''), true);
  addListener(
    'mousedown',
    (event) => {
      if (event.button !== 0) return;
      const edge = edgeAt(event.clientX, event.clientY);
      if (!edge) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      const message = createObject(null);
      message.key = key;
      message.op = 'resize';
      message.edge = edge;
      post(stringify(message));
    },
    true,
  );
})();
