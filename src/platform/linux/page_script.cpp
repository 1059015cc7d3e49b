/*
 * Supplies the JavaScript that links a page to the native side in both directions. Calls go out
 * through invoke and send to the message handler, and the promise settles with the reply parsed
 * from JSON or with an Error. Events come in through deliver, which finds callbacks by event name
 * in the map that listen fills. That map lives in the script's closure, so each page load starts
 * with no listeners. The transport object is frozen and its window property can be neither
 * replaced nor deleted.
 */
#include "platform/linux/page_script.h"

namespace tumbleby::platform::linux_desktop {

// The handler must be registered under kMessageHandlerName before this runs, as the script reads
// it at once and spells the name out itself. toBase64 works in chunks because engines limit the
// arguments of one call: 70000 bytes go as 32768, 32768 and 4464. A view sends just its own range
// of the buffer, and an undefined body goes as {}. What send throws at once, such as for a cyclic
// body, becomes a rejected promise in invoke. deliver walks a copy of the list so that a callback
// may unsubscribe while it runs.
std::string_view page_transport_script() {
    // Captures the message handler and the built-ins it relies on before any page script
    // runs, so a page cannot redirect the transport by replacing them later.
    return R"js((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tumbleby;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const fromCharCode = String.fromCharCode;
  const btoa = window.btoa.bind(window);
  const listeners = new Map();

  // Messages cross to the native side as JSON-like values: bytes travel as base64.
  function toBase64(bytes) {
    let binary = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      binary += fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(binary);
  }

  function failure(error) {
    return new Error(error && typeof error.message === 'string' ? error.message : String(error));
  }

  function invoke(command, body, options) {
    try {
      return send(command, body, options);
    } catch (error) {
      return Promise.reject(failure(error));  // a body that cannot be sent
    }
  }

  function send(command, body, options) {
    const message = { cmd: String(command) };
    if (body instanceof ArrayBuffer || ArrayBuffer.isView(body)) {
      const bytes = body instanceof Uint8Array ? body
        : body instanceof ArrayBuffer ? new Uint8Array(body)
        : new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
      message.body64 = toBase64(bytes);
      const headers = (options && options.headers) || {};
      const sent = {};
      for (const key of Object.keys(headers)) sent[key.toLowerCase()] = String(headers[key]);
      message.headers = sent;
    } else {
      message.args = stringify(body === undefined ? {} : body);
    }
    return post(message).then(
      (reply) => {
        try { return parse(reply); } catch (error) { throw new Error('malformed reply to ' + message.cmd); }
      },
      (error) => { throw failure(error); });
  }

  function listen(event, callback) {
    const key = String(event);
    let entries = listeners.get(key);
    if (!entries) { entries = []; listeners.set(key, entries); }
    const entry = { callback };
    entries.push(entry);
    return () => {
      const current = listeners.get(key);
      const at = current ? current.indexOf(entry) : -1;
      if (at >= 0) current.splice(at, 1);
    };
  }

  // Called by the native side with the values as function arguments; `awaited` when it waits
  // for the answer: true when a listener took the event. A listener that answers false did not
  // (the page cannot show it now); one that throws has still taken it.
  function deliver(event, payloadText, awaited) {
    const entries = listeners.get(event);
    if (!entries || entries.length === 0) return false;
    let payload;
    try { payload = parse(payloadText); } catch (error) { console.error('tumbleby: bad event payload', event); return false; }
    let took = false;
    for (const entry of entries.slice()) {
      try {
        if (entry.callback(payload, awaited === true) !== false) took = true;
      } catch (error) {
        console.error(error);
        took = true;
      }
    }
    return took;
  }

  const transport = {
    invoke,
    listen,
    openFileDialog: (options) => invoke('plugin:dialog|open', options || {}),
    onFileDrop: (callback) => listen('plugin:file-drop', callback),
  };
  Object.defineProperty(transport, '__deliver', { value: deliver, enumerable: false });
  Object.freeze(transport);
  Object.defineProperty(window, '__TUMBLEBY_TRANSPORT__', { value: transport, writable: false, configurable: false, enumerable: false });
})();
)js";
}

}  // namespace tumbleby::platform::linux_desktop
