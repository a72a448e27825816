// Page-side half of the host bridge, injected into the top frame of the
// private origin before any page script runs. The key lives only in this
// closure; a message posted straight to the handler without it is refused.
(() => {
  'use strict';
  const key = '__KOVATUNE_BRIDGE_KEY__';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.kovatune;
  if (!channel) return;
  // Bound now, before page code could replace these.
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const addListener = window.addEventListener.bind(window);

  const send = (message) => {
    let text;
    try {
      text = stringify(Object.assign({ key }, message));
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post(text).then((reply) =>
      reply && reply.ok === true ? reply.value : Promise.reject(reply ? reply.value : null),
    );
  };

  const windowOp = (action) => () => send({ op: 'window', action });

  const resizedListeners = new Set();
  addListener('kovatune:resized', () => {
    for (const listener of [...resizedListeners]) {
      try {
        listener();
      } catch (error) {
        setTimeout(() => {
          throw error;
        });
      }
    }
  });

  const shell = Object.freeze({
    invoke(command, args) {
      return send({ op: 'invoke', command: String(command), args: args === undefined ? {} : args });
    },
    window: Object.freeze({
      minimize: windowOp('minimize'),
      toggleMaximize: windowOp('toggleMaximize'),
      close: windowOp('close'),
      startDragging: windowOp('startDragging'),
      isMaximized: windowOp('isMaximized'),
    }),
    onResized(listener) {
      const own = () => listener();
      resizedListeners.add(own);
      return () => {
        resizedListeners.delete(own);
      };
    },
  });
  Object.defineProperty(window, '__KOVATUNE__', {
    value: shell,
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
