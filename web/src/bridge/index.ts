// The bridge both pages use to reach the native side.
export { EVENTS } from './events';
export { ipc } from './ipc';
export { on } from './on';
export { resolveFileUrl } from './resolve_file_url';
