// Mode, hiding and pausing change the page at once and are undone when the native side refuses.
import { errorText } from '../api/errors';
import { bridge, trackSafe } from '../bridge/boot';
import type { Store } from '../store/store_interface';
import type { Toasts } from '../store/toasts';
import type { StateSnapshot } from '../store/types';

export async function changeOptimistically(
  store: Pick<Store, 'app' | 'setApp' | 'locale'>,
  toasts: Pick<Toasts, 'error'>,
  change: Partial<StateSnapshot>,
  call: () => Promise<unknown>,
): Promise<boolean> {
  const before = store.app;
  if (!before) return false;
  store.setApp({ ...before, ...change });
  try {
    await call();
    return true;
  } catch (error) {
    store.setApp(before);
    toasts.error(errorText(error, store.locale));
    return false;
  }
}

export function quickControls(store: Pick<Store, 'app' | 'setApp' | 'locale'>, toasts: Pick<Toasts, 'error'>) {
  const app = store.app;
  return {
    toggleMode: async () => {
      const mode = app?.mode === 'play' ? 'edit' : 'play';
      if (await changeOptimistically(store, toasts, { mode }, () => bridge.setMode(mode))) void trackSafe('mode_changed', null, { mode });
    },
    setMode: async (mode: 'edit' | 'play') => {
      if (app?.mode === mode) return;
      if (await changeOptimistically(store, toasts, { mode }, () => bridge.setMode(mode))) void trackSafe('mode_changed', null, { mode });
    },
    toggleHidden: () => {
      const hidden = !app?.hidden;
      return changeOptimistically(store, toasts, { hidden }, () => bridge.setHidden(hidden));
    },
    togglePaused: () => {
      const paused = !app?.allPaused;
      return changeOptimistically(store, toasts, { allPaused: paused }, () => bridge.setAllPaused(paused));
    },
  };
}
