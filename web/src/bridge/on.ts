import { requireTransport, type Unlisten } from './transport';

/** Subscribes to a native event; the promise settles once the subscription is in place. The
 *  returned function is safe to call more than once. */
export async function on<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const unlisten = await requireTransport().listen(event, (payload) => handler(payload as T));
  let done = false;
  return () => {
    if (done) return;
    done = true;
    unlisten();
  };
}
