// The page API: commands, events and window metadata. Runs at document start in the top
// frame of every web view, before the page's own scripts. Called with the window metadata and
// the key that native code puts in every event it delivers.
(function (meta, key) {
  'use strict';
  if (window.__SHELL__) return;
  const ipc = window.__SHELL_IPC__;
  const freeze = Object.freeze;
  const callbacks = new Map();
  let nextCallback = 1;

  function toBase64(data) {
    const bytes = data instanceof ArrayBuffer ? new Uint8Array(data)
      : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      if (!ipc || typeof ipc.postMessage !== 'function') {
        reject('the command channel is not available in this page');
        return;
      }
      let message;
      try {
        if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
          message = JSON.stringify({ cmd: String(cmd), bytes: toBase64(args) });
        } else {
          message = JSON.stringify({ cmd: String(cmd), payload: args === undefined ? {} : args });
        }
      } catch (e) {
        reject('the arguments of ' + cmd + ' cannot be sent: ' + e);
        return;
      }
      ipc.postMessage(message, function (ok, text) {
        let value = text;
        try { value = JSON.parse(text); } catch (e) { /* keep the text */ }
        if (ok) resolve(value); else reject(value);
      });
    });
  }

  function transformCallback(fn, once) {
    const id = nextCallback++;
    callbacks.set(id, { fn: fn, once: !!once });
    return id;
  }

  function listen(event, handler, options) {
    const id = transformCallback(handler, false);
    const args = { event: event, handler: id };
    if (options && options.target) args.target = options.target;
    return invoke('plugin:event|listen', args).then(function (eventId) {
      return function unlisten() {
        callbacks.delete(id);
        return invoke('plugin:event|unlisten', { event: event, eventId: eventId });
      };
    }, function (error) {
      callbacks.delete(id);
      throw error;
    });
  }

  function once(event, handler, options) {
    let unlisten = null;
    let fired = false;
    return listen(event, function (e) {
      if (fired) return;
      fired = true;
      if (unlisten) unlisten();
      handler(e);
    }, options).then(function (u) {
      unlisten = u;
      if (fired) u();
      return u;
    });
  }

  // Reachable by every script of the page, so a call without the key is not native code's
  // and is dropped: the page's listeners see only events the shell delivered, with their source.
  function dispatch(message) {
    if (typeof key !== 'string' || key === '' || !message || message.key !== key) return;
    const entry = callbacks.get(message.handler);
    if (!entry) return;
    if (entry.once) callbacks.delete(message.handler);
    entry.fn({
      event: message.event,
      id: message.id,
      payload: message.payload,
      source: freeze(message.source),
    });
  }

  Object.defineProperty(window, '__SHELL__', {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      event: Object.freeze({
        listen: listen,
        once: once,
        emit: function (event, payload) { return invoke('plugin:event|emit', { event: event, payload: payload }); },
        emitTo: function (target, event, payload) {
          return invoke('plugin:event|emit_to', { target: target, event: event, payload: payload });
        },
      }),
      metadata: Object.freeze(meta),
      plugins: {},
      __dispatch: dispatch,
    }),
    configurable: false,
    writable: false,
  });
})
