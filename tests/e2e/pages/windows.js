// Changes windows from a worker thread of the program, one after the other, and reports
// what each answered.
const transport = window.__TUMBLEBY_TRANSPORT__;
const op = (args) => transport.invoke('e2e_window', args).catch((error) => ({ error: error.message }));
async function main() {
  const results = {
    create: await op({ op: 'create', label: 'stage-9-top', page: '/acl.html', x: 700, y: 420, w: 200, h: 150 }),
    duplicate: await op({ op: 'create', label: 'stage-9-top', page: '/acl.html', x: 0, y: 0, w: 10, h: 10 }),
    bad_label: await op({ op: 'create', label: 'no spaces', x: 0, y: 0, w: 10, h: 10 }),
    frame: await op({ op: 'frame', label: 'stage-0-normal', x: 120, y: 140, w: 320, h: 180 }),
    title: await op({ op: 'title', label: 'library', title: 'Tumbleby library' }),
    hide: await op({ op: 'hide', label: 'stage-hidden' }),
    destroy: await op({ op: 'destroy', label: 'stage-doomed' }),
    gone: await op({ op: 'frame', label: 'stage-doomed', x: 0, y: 0, w: 10, h: 10 }),
  };
  await transport.invoke('e2e_log', { results });
}
main();
// A click in the page destroys the hidden window (which the user cannot close).
document.addEventListener('mousedown', async () => {
  await transport.invoke('e2e_log', { clicked: await op({ op: 'destroy', label: 'stage-hidden' }) });
});
