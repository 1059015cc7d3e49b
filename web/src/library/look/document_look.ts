// The document-wide look the page's settings decide: the theme attribute of the root element
// (absent for "system", so the style sheet follows the desktop) and the document's language,
// which drives upper-casing and hyphenation.
import type { Language } from '../../shared/language';

export const THEME_STORAGE_KEY = 'tumbleby.theme';

export type Theme = 'light' | 'dark' | 'system';

export function storedTheme(): Theme {
  try {
    const value = globalThis.localStorage?.getItem(THEME_STORAGE_KEY);
    return value === 'light' || value === 'dark' ? value : 'system';
  } catch {
    return 'system';
  }
}

export function storeTheme(theme: Theme): void {
  try {
    if (theme === 'system') globalThis.localStorage?.removeItem(THEME_STORAGE_KEY);
    else globalThis.localStorage?.setItem(THEME_STORAGE_KEY, theme);
  } catch {
    // Storage unavailable: the next start paints the system theme first.
  }
}

export function applyTheme(theme: Theme, root: HTMLElement = document.documentElement): void {
  if (theme === 'light' || theme === 'dark') root.setAttribute('data-theme', theme);
  else root.removeAttribute('data-theme');
}

export function applyLanguage(language: Language, root: HTMLElement = document.documentElement): void {
  if (root.lang !== language) root.lang = language;
}
