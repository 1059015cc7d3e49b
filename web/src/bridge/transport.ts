// The page's one channel to the native side. The native program injects an object with this
// shape as `window.__TUMBLEBY_TRANSPORT__` before any page script runs; tests install a fake in
// the same place. README.md in this folder is the contract the native side implements.

/** JSON arguments of a command, or the raw body of a command that takes bytes. */
export type InvokeBody = Record<string, unknown> | Uint8Array;

export interface InvokeOptions {
  /** Request headers of a raw-body command (for example `x-url`). */
  headers?: Record<string, string>;
}

export type Unlisten = () => void;

/** Takes one event. `awaited`: the native side waits to learn whether the page took it; a
 *  handler that answers `false` did not take it (anything else did). */
export type EventHandler = (payload: unknown, awaited: boolean) => boolean | void;

export interface FileDialogOptions {
  title?: string;
  multiple: boolean;
  filters: { name: string; extensions: string[] }[];
}

/** A drag-and-drop step over the web view; `paths` is filled for "enter" and "drop". */
export interface FileDropEvent {
  type: 'enter' | 'over' | 'leave' | 'drop';
  paths: string[];
}

export interface Transport {
  /** Runs a native command; resolves with its JSON reply, rejects with an Error carrying its text. */
  invoke(command: string, body: InvokeBody, options?: InvokeOptions): Promise<unknown>;
  /** Delivers every payload of the named event until the returned function is called; see
   *  `EventHandler` for what the handler answers. */
  listen(event: string, handler: EventHandler): Promise<Unlisten> | Unlisten;
  /** Native open-file dialog: null when cancelled, else one path or the chosen paths. */
  openFileDialog?(options: FileDialogOptions): Promise<string | string[] | null>;
  /** Drag-and-drop of files over the web view. */
  onFileDrop?(handler: (event: FileDropEvent) => void): Promise<Unlisten> | Unlisten;
}

export const TRANSPORT_GLOBAL = '__TUMBLEBY_TRANSPORT__';

type TransportHost = { [TRANSPORT_GLOBAL]?: Transport };

/** The injected transport, or undefined in an ordinary browser. Read on every use, never cached,
 *  so a page and its tests see the object that is installed now. */
export function findTransport(): Transport | undefined {
  return (globalThis as TransportHost)[TRANSPORT_GLOBAL];
}

export function requireTransport(): Transport {
  const transport = findTransport();
  if (!transport) throw new Error('native transport missing');
  return transport;
}
