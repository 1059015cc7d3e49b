import type { Language } from '../../shared/language';

export const LOCALE_STORAGE_KEY = 'tumbleby.locale';

/** The language kept in browser storage; Turkish when nothing usable is kept. */
export function storedLocale(): Language {
  try {
    const value = globalThis.localStorage?.getItem(LOCALE_STORAGE_KEY);
    return value === 'en' || value === 'tr' ? value : 'tr';
  } catch {
    return 'tr';
  }
}

export function storeLocale(language: Language): void {
  try {
    globalThis.localStorage?.setItem(LOCALE_STORAGE_KEY, language);
  } catch {
    // Storage full or unavailable: the choice lasts for this page only.
  }
}
