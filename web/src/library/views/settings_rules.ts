// The pure rules of the settings view: which group holds a section, how a key press becomes a
// shortcut, and which addresses the address fields accept.

export const SETTINGS_GROUPS = {
  general: ['language', 'appearance', 'startup'],
  performance: ['performance'],
  characters: ['behavior', 'seasons', 'breaks', 'birthday'],
  shortcuts: ['shortcuts'],
  privacy: ['account', 'privacy', 'pals'],
  advanced: ['updates', 'advanced', 'about'],
} as const;

export type SettingsGroup = keyof typeof SETTINGS_GROUPS;
export const GROUP_ORDER = Object.keys(SETTINGS_GROUPS) as SettingsGroup[];

export const DEFAULT_SHORTCUTS = {
  toggleMode: 'CommandOrControl+Alt+L',
  toggleHidden: 'CommandOrControl+Alt+H',
  openLibrary: 'CommandOrControl+Alt+O',
} as const;

/** The group and section a "settings" or "settings:<name>" route opens; a name that is not made
 *  of lower-case letters and dashes, or that names nothing, opens the general group. */
export function settingsTarget(route: string): { group: SettingsGroup; section: string | null } {
  const name = route.startsWith('settings:') ? route.slice('settings:'.length) : '';
  if (!/^[a-z-]+$/.test(name)) return { group: 'general', section: null };
  if (name in SETTINGS_GROUPS) return { group: name as SettingsGroup, section: name };
  for (const group of GROUP_ORDER) {
    if ((SETTINGS_GROUPS[group] as readonly string[]).includes(name)) return { group, section: name };
  }
  return { group: 'general', section: null };
}

const NAMED_KEYS: Readonly<Record<string, string>> = {
  Space: 'Space', Enter: 'Enter', Tab: 'Tab', Backspace: 'Backspace', Delete: 'Delete', Insert: 'Insert',
  Home: 'Home', End: 'End', PageUp: 'PageUp', PageDown: 'PageDown', ArrowUp: 'Up', ArrowDown: 'Down',
  ArrowLeft: 'Left', ArrowRight: 'Right', Backquote: '`', Minus: '-', Equal: '=', BracketLeft: '[',
  BracketRight: ']', Semicolon: ';', Quote: "'", Comma: ',', Period: '.', Slash: '/', Backslash: '\\',
};

export interface KeyPress {
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

/** The accelerator text of a key press, or null for a key that cannot be a shortcut (including any
 *  key other than a function key pressed without a modifier). */
export function acceleratorOf(press: KeyPress): string | null {
  const { code } = press;
  let key: string | undefined;
  let isFunction = false;
  if (/^Key[A-Z]$/.test(code)) key = code.slice(3);
  else if (/^Digit[0-9]$/.test(code)) key = code.slice(5);
  else if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code)) {
    key = code;
    isFunction = true;
  } else key = NAMED_KEYS[code];
  if (!key) return null;
  const parts: string[] = [];
  if (press.ctrlKey || press.metaKey) parts.push('CommandOrControl');
  if (press.altKey) parts.push('Alt');
  if (press.shiftKey) parts.push('Shift');
  if (parts.length === 0 && !isFunction) return null;
  return [...parts, key].join('+');
}

/** Whether the text is a full http or https address without white space. */
export function isHttpUrl(text: string): boolean {
  if (!text || /\s/.test(text)) return false;
  try {
    const url = new URL(text);
    return (url.protocol === 'http:' || url.protocol === 'https:') && url.host !== '';
  } catch {
    return false;
  }
}

/** An address as the settings store it: trimmed, without trailing slashes. */
export function cleanUrl(text: string): string {
  return text.trim().replace(/\/+$/, '');
}
