// Stand-in for the native side when the library page is opened in an ordinary browser during
// development: nothing native is available, analytics are dropped, links open in the browser.
import { ipc as nativeIpc, type Ipc } from '../../bridge/ipc';
import type { Unlisten } from '../../bridge/transport';

export { resolveFileUrl } from '../../bridge/resolve_file_url';

const unavailable = () => Promise.reject('Not available in the browser preview');

export const ipc = Object.fromEntries(
  Object.keys(nativeIpc).map((name) => [name, name === 'track' ? () => Promise.resolve() : unavailable]),
) as unknown as Ipc;

export function on(_event: string, _handler: (payload: never) => void): Promise<Unlisten> {
  return Promise.resolve(() => {});
}
