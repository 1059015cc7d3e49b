// The lookup behind every text of the library page.
import { PAL_PHRASES } from '../../shared/pals';
import type { Language } from '../../shared/language';
import { en as enWritten } from './en';
import { tr as trWritten } from './tr';
import type { Dictionary } from './dictionary';

export type Params = Record<string, string | number | boolean | null | undefined>;

function withPhrases(dictionary: Dictionary, language: Language): Dictionary {
  const pals = (dictionary['pals'] as Dictionary | undefined) ?? {};
  const phrases = Object.fromEntries(PAL_PHRASES.map((phrase) => [phrase.id, phrase[language]]));
  return { ...dictionary, pals: { ...pals, phrases } };
}

export const DICTIONARIES: Readonly<Record<Language, Dictionary>> = {
  tr: withPhrases(trWritten, 'tr'),
  en: withPhrases(enWritten, 'en'),
};

export const LANGUAGE_NAMES: Readonly<Record<Language, string>> = { tr: 'Türkçe', en: 'English' };

function find(dictionary: Dictionary, key: string): string | undefined {
  let node: string | Dictionary | undefined = dictionary;
  for (const part of key.split('.')) {
    if (node === undefined || typeof node === 'string') return undefined;
    node = node[part];
  }
  return typeof node === 'string' ? node : undefined;
}

export type Translate = (language: Language, key: string, params?: Params) => string;

/** A lookup over the given dictionaries; it warns once per missing key. */
export function makeTranslate(
  dictionaries: Readonly<Record<Language, Dictionary>>,
  warn: (message: string) => void = (message) => console.warn(message),
): Translate {
  const warned = new Set<string>();
  return (language, key, params) => {
    const chosen = dictionaries[language] ?? dictionaries.tr;
    let lookup = key;
    if (typeof params?.['count'] === 'number') {
      const plural = `${key}${params['count'] === 1 && language === 'en' ? '_one' : '_other'}`;
      if (find(chosen, plural) !== undefined || find(dictionaries.tr, plural) !== undefined) lookup = plural;
    }
    const text = find(chosen, lookup) ?? find(dictionaries.tr, lookup);
    if (text === undefined) {
      if (!warned.has(key)) {
        warned.add(key);
        warn(`[i18n] missing key: ${key}`);
      }
      return key;
    }
    if (!params) return text;
    return text.replace(/\{([A-Za-z0-9_]+)\}/g, (whole, name: string) => {
      const value = params[name];
      return value === undefined || value === null ? whole : String(value);
    });
  };
}

export const translate: Translate = makeTranslate(DICTIONARIES);
