import { requireTransport, type Unlisten } from './transport';

/** Subscribes to a native event; the promise settles once the subscription is in place. The
 *  returned function is safe to call more than once. A handler that answers `false` did not
 *  take an awaited event (see `EventHandler`). */
export async function on<T = unknown>(event: string, handler: (payload: T, awaited: boolean) => boolean | void): Promise<Unlisten> {
  const unlisten = await requireTransport().listen(event, (payload, awaited) => handler(payload as T, awaited));
  let done = false;
  return () => {
    if (done) return;
    done = true;
    unlisten();
  };
}
