#include "platform/linux/page_script.h"

namespace tumbleby::platform::linux_desktop {

std::string_view page_transport_script() {
    // Captures the message handler and the built-ins it relies on before any page script
    // runs, so a page cannot redirect the transport by replacing them later.
    return R"js((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.tumbleby;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const listeners = new Map();
  const encode = encodeURIComponent;

  const fromCharCode = String.fromCharCode;
  const btoa = window.btoa.bind(window);
  function toBase64(bytes) {
    let binary = '';
    for (let at = 0; at < bytes.length; at += 0x8000) {
      binary += fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return btoa(binary);
  }

  function invoke(name, args, headers) {
    const message = { cmd: String(name) };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const bytes = args instanceof Uint8Array ? args
        : args instanceof ArrayBuffer ? new Uint8Array(args)
        : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      message.body64 = toBase64(bytes);
      const sent = {};
      for (const key of Object.keys(headers || {})) sent[key.toLowerCase()] = String(headers[key]);
      message.headers = sent;
    } else {
      message.args = stringify(args === undefined ? {} : args);
    }
    return post(message).then(
      (reply) => parse(reply),
      (error) => Promise.reject(error && typeof error.message === 'string' ? error.message : String(error)));
  }

  function listen(name, callback) {
    const key = String(name);
    let set = listeners.get(key);
    if (!set) { set = []; listeners.set(key, set); }
    const entry = { callback };
    set.push(entry);
    return () => {
      const current = listeners.get(key);
      if (!current) return;
      const at = current.indexOf(entry);
      if (at >= 0) current.splice(at, 1);
    };
  }

  function deliver(name, payloadText) {
    const set = listeners.get(name);
    if (!set || set.length === 0) return;
    let payload;
    try { payload = parse(payloadText); } catch (error) { console.error('tumbleby: bad event payload', name); return; }
    for (const entry of set.slice()) {
      try { entry.callback(payload); } catch (error) { console.error(error); }
    }
  }

  function convertFileSrc(path) {
    return 'asset://localhost' + String(path).split('/').map(encode).join('/');
  }

  const transport = Object.freeze({ invoke, listen, convertFileSrc, __deliver: deliver });
  Object.defineProperty(window, '__TUMBLEBY__', { value: transport, writable: false, configurable: false, enumerable: false });
})();
)js";
}

}  // namespace tumbleby::platform::linux_desktop
