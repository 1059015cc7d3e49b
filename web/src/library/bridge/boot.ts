// The library page's hold on the bridge: loaded once at boot, then reached through `bridge`.
import { findTransport, type Unlisten } from '../../bridge/transport';
import type { Ipc } from '../../bridge/ipc';

export interface BridgeModule {
  ipc: Ipc;
  on: <T = unknown>(event: string, handler: (payload: T) => void) => Promise<Unlisten>;
  resolveFileUrl: (source: string) => string;
}

let loaded: BridgeModule | null = null;
let loading: Promise<void> | null = null;

/** True inside the program's web view, where the native side has injected its transport. */
export function isInApp(): boolean {
  return findTransport() !== undefined;
}

export function initBridge(): Promise<void> {
  loading ??= (isInApp() ? import('../../bridge') : import('./preview')).then((module) => {
    loaded = { ipc: module.ipc, on: module.on, resolveFileUrl: module.resolveFileUrl };
  });
  return loading;
}

export const bridge: Ipc = new Proxy({} as Ipc, {
  get(_target, key) {
    if (!loaded) throw new Error('bridge not initialised');
    return loaded.ipc[key as keyof Ipc];
  },
});

export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  if (!loaded) return Promise.resolve(() => {});
  return loaded.on<T>(event, handler);
}

export function fileUrl(source: string | null | undefined): string {
  if (!source) return '';
  if (!loaded) return source;
  try {
    return loaded.resolveFileUrl(source);
  } catch {
    return source;
  }
}

export function trackSafe(name: string, assetId?: string | null, props?: Record<string, unknown> | null): Promise<void> {
  if (!loaded) return Promise.resolve();
  try {
    return loaded.ipc.track(name, assetId, props).catch(() => undefined);
  } catch {
    return Promise.resolve();
  }
}

/** Forgets the loaded bridge; page tests start every case from a fresh boot. */
export function resetBridgeForTests(): void {
  loaded = null;
  loading = null;
}
