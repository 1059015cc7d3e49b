// Calls commands the window may and may not call, and reports what each call answered.
const transport = window.__TUMBLEBY_TRANSPORT__;
const raw = window.webkit.messageHandlers.tumbleby;

async function attempt(call) {
  try {
    return { ok: await call() };
  } catch (error) {
    return { error: error instanceof Error ? error.message : String(error) };
  }
}

async function main() {
  const results = {};
  results.set_settings = await attempt(() => transport.invoke('set_settings', { patch: {} }));
  // A label, window or webview named in the message must make no difference.
  results.forged = await attempt(() => raw.postMessage({
    cmd: 'set_settings', args: '{}', label: 'library', window: 'library', webview: 'library', windowLabel: 'library',
  }));
  results.get_state = await attempt(() => transport.invoke('get_state', {}));
  results.unknown = await attempt(() => transport.invoke('no_such_command', {}));
  results.echo = await attempt(() => transport.invoke('e2e_echo', { a: [1, 'x'], b: null }));
  results.bytes = await attempt(() => transport.invoke('e2e_echo', new Uint8Array(1000), { headers: { 'X-Url': 'https%3A%2F%2Fexample.org%2Fa.gif' } }));
  const tricky = { text: '"); window.__injected = 1; ("</script>', n: 1.5 };
  const received = new Promise((resolve) => transport.listen('tumbleby://e2e', resolve));
  await transport.invoke('e2e_emit', { name: 'tumbleby://e2e', payload: tricky });
  results.event = await received;
  results.injected = window.__injected === 1;
  results.new_window = window.open('https://example.org/') === null;
  await transport.invoke('e2e_log', { results });
  // Leaving our pages is refused; the page stays and keeps its transport.
  location.href = 'data:text/html,<script>window.webkit.messageHandlers.tumbleby.postMessage({cmd:"e2e_log",args:"{\\"elsewhere\\":1}"})</script>';
}

document.addEventListener('mousedown', () => {
  transport.invoke('e2e_log', { still_at: location.protocol + '//' + location.host + location.pathname });
});
main();
