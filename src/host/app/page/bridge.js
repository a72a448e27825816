// Page-side half of the host bridge, injected into the top frame of the
// private origin before any page script runs. The key lives only in this
// closure; a message posted straight to the host without it is refused.
//
// Both web views run this same script; only the transport differs: WebKit's
// message handler answers each post with a promise, WebView2's channel
// carries numbered answers back as messages.
(() => {
  'use strict';
  const key = '__KOVATUNE_BRIDGE_KEY__';

  // Every built-in used after this point is taken now, before page code could
  // replace it: a replaced Object.assign, JSON.stringify or Promise would
  // otherwise see the message with the key in it.
  const NativePromise = Promise;
  const call = Function.prototype.call;
  const bindCall = (method) => call.bind(method);
  const then = bindCall(Promise.prototype.then);
  const reject = Promise.reject.bind(Promise);
  const createObject = Object.create;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const stringify = JSON.stringify;
  const toText = String;
  const later = setTimeout.bind(window);
  const addListener = window.addEventListener.bind(window);

  // Objects without a prototype: nothing the page adds to Object.prototype
  // (a toJSON, a setter) runs on them.
  const bare = () => createObject(null);

  const webkitHandlers = window.webkit && window.webkit.messageHandlers;
  const webkitChannel = webkitHandlers && webkitHandlers.kovatune;
  const webview = window.chrome && window.chrome.webview;

  const resizedListeners = bare();
  let nextListener = 0;
  const fireResized = () => {
    for (const id in resizedListeners) {
      const listener = resizedListeners[id];
      try {
        listener();
      } catch (error) {
        later(() => {
          throw error;
        });
      }
    }
  };

  // transport(text) gives a promise of the host's reply {ok, value}.
  let transport;
  if (webkitChannel) {
    transport = webkitChannel.postMessage.bind(webkitChannel);
    addListener('kovatune:resized', fireResized);
  } else if (webview) {
    const post = webview.postMessage.bind(webview);
    const waiting = bare();
    webview.addEventListener('message', (event) => {
      const data = event.data;
      if (data === null || typeof data !== 'object') return;
      if (data.event === 'resized') {
        fireResized();
        return;
      }
      const settle = waiting[data.id];
      if (settle === undefined) return;
      delete waiting[data.id];
      settle(data);
    });
    transport = (text, id) =>
      new NativePromise((resolve) => {
        waiting[id] = resolve;
        post(text);
      });
  } else {
    return;
  }

  let nextId = 0;
  const send = (op, fill) => {
    nextId += 1;
    const message = bare();
    message.key = key;
    message.id = nextId;
    message.op = op;
    fill(message);
    let text;
    try {
      text = stringify(message);
    } catch (error) {
      return reject(toText(error));
    }
    return then(transport(text, message.id), (reply) =>
      reply && reply.ok === true ? reply.value : reject(reply ? reply.value : null),
    );
  };

  const windowOp = (action) => () =>
    send('window', (message) => {
      message.action = action;
    });

  const shell = freeze({
    invoke(command, args) {
      return send('invoke', (message) => {
        message.command = toText(command);
        message.args = args === undefined ? {} : args;
      });
    },
    window: freeze({
      minimize: windowOp('minimize'),
      toggleMaximize: windowOp('toggleMaximize'),
      close: windowOp('close'),
      startDragging: windowOp('startDragging'),
      isMaximized: windowOp('isMaximized'),
    }),
    onResized(listener) {
      nextListener += 1;
      const id = nextListener;
      resizedListeners[id] = () => listener();
      return () => {
        delete resizedListeners[id];
      };
    },
  });
  defineProperty(window, '__KOVATUNE__', {
    value: shell,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
