// Writing a setting: the page shows the change at once, the native side answers the whole
// settings record, and a refusal puts the previous values back with a message.
import { errorText } from '../api/errors';
import { bridge } from '../bridge/boot';
import { translate } from '../i18n';
import type { Store } from '../store/store_interface';
import type { Toasts } from '../store/toasts';
import type { Settings } from '../store/types';

export async function writeSettings(
  store: Pick<Store, 'app' | 'setApp' | 'locale'>,
  toasts: Pick<Toasts, 'error'>,
  patch: Partial<Settings>,
  latest: () => Store['app'] = () => store.app,
): Promise<boolean> {
  const before = latest();
  if (!before) return false;
  store.setApp({ ...before, settings: { ...before.settings, ...patch } });
  try {
    const answer = await bridge.setSettings<Settings>(patch as Record<string, unknown>);
    const now = latest() ?? before;
    if (answer && typeof answer === 'object') store.setApp({ ...now, settings: answer });
    return true;
  } catch (error) {
    const now = latest() ?? before;
    store.setApp({ ...now, settings: before.settings });
    toasts.error(translate(store.locale, 'settings.saveFailed', { error: errorText(error, store.locale) }));
    return false;
  }
}
