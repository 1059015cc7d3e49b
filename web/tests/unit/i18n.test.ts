import { describe, expect, it, vi } from 'vitest';
import { TRANSLATION_KEYS } from '../../src/library/i18n/keys';
import type { Dictionary } from '../../src/library/i18n/dictionary';
import { DICTIONARIES, makeTranslate, translate } from '../../src/library/i18n/translate';
import { PAL_PHRASES } from '../../src/shared/pals';

const fixture: Record<'tr' | 'en', Dictionary> = {
  tr: {
    browse: { characterCount_other: '{count} karakter' },
    only: { tr: 'Yalnızca Türkçe' },
    update: { failed: 'Güncelleme başarısız: {error}' },
    plain: { items: 'öğeler' },
  },
  en: {
    browse: { characterCount_one: 'One character', characterCount_other: '{count} characters' },
    update: { failed: 'Update failed: {error}', steps: 'Step {n} of {total}' },
    plain: { items: 'items' },
    nested: { leaf: 'Leaf' },
  },
};

describe('translate', () => {
  const t = makeTranslate(fixture, () => {});

  it.each([
    ['en', 'browse.characterCount', { count: 1 }, 'One character'],
    ['en', 'browse.characterCount', { count: 2 }, '2 characters'],
    ['en', 'browse.characterCount', { count: 0 }, '0 characters'],
    ['tr', 'browse.characterCount', { count: 1 }, '1 karakter'],
    ['en', 'plain.items', { count: 1 }, 'items'],
    ['en', 'browse.characterCount', { count: '1' }, 'browse.characterCount'],
    ['en', 'only.tr', undefined, 'Yalnızca Türkçe'],
    ['en', 'update.failed', { error: 'disk full' }, 'Update failed: disk full'],
    ['en', 'update.steps', { n: 0 }, 'Step 0 of {total}'],
    ['en', 'update.steps', { n: null, total: 3 }, 'Step {n} of 3'],
    ['en', 'update.steps', undefined, 'Step {n} of {total}'],
    ['en', 'nested', undefined, 'nested'],
    ['en', 'nested.leaf.deeper', undefined, 'nested.leaf.deeper'],
  ] as const)('%s %s %j -> %j', (language, key, params, expected) => {
    expect(t(language, key, params as never)).toBe(expected);
  });

  it('warns once for a missing key, however often it is asked for, and answers the key', () => {
    const warn = vi.fn();
    const lookup = makeTranslate(fixture, warn);
    expect(lookup('en', 'no.such.key')).toBe('no.such.key');
    expect(lookup('tr', 'no.such.key', { count: 3 })).toBe('no.such.key');
    expect(lookup('en', 'other.missing')).toBe('other.missing');
    expect(warn.mock.calls).toEqual([['[i18n] missing key: no.such.key'], ['[i18n] missing key: other.missing']]);
  });

  it('finds the texts of the page', () => {
    expect(translate('en', 'errors.network')).toBe("Can't reach Tumbleby right now. Check your connection.");
    expect(translate('tr', 'boot.reload')).toBe('Pencereyi yenile');
    expect(translate('en', 'update.installing', { progress: 40 })).toBe('Downloading update… 40%');
    expect(translate('en', 'pals.phrases.brb')).toBe('Back in five.');
    expect(translate('tr', 'pals.phrases.brb')).toBe('Beş dakikaya dönüyorum.');
  });
});

type Leaves = Map<string, string>;

function leaves(dictionary: Dictionary, prefix = '', into: Leaves = new Map()): Leaves {
  for (const [key, value] of Object.entries(dictionary)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === 'string') into.set(path, value);
    else leaves(value, path, into);
  }
  return into;
}

const placeholders = (text: string) => [...text.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();

describe('the dictionaries', () => {
  const en = leaves(DICTIONARIES.en);
  const tr = leaves(DICTIONARIES.tr);
  const listed = new Set(
    Object.entries(TRANSLATION_KEYS).flatMap(([group, keys]) => keys.map((key) => `${group}.${key}`)),
  );
  const phraseKeys = PAL_PHRASES.map((phrase) => `pals.phrases.${phrase.id}`);

  it('hold the same keys, Turkish without the "_one" forms', () => {
    const expectedTr = [...en.keys()].filter((key) => !key.endsWith('_one')).sort();
    expect([...tr.keys()].sort()).toEqual(expectedTr);
  });

  it('give every shared key the same placeholders in both languages', () => {
    const differing = [...tr.keys()].filter((key) => placeholders(tr.get(key)!).join() !== placeholders(en.get(key)!).join());
    expect(differing).toEqual([]);
  });

  it('write only listed keys, and every phrase', () => {
    const unlisted = [...en.keys(), ...tr.keys()].filter((key) => !listed.has(key) && !phraseKeys.includes(key));
    expect(unlisted).toEqual([]);
    for (const key of phraseKeys) {
      expect(en.has(key) && tr.has(key)).toBe(true);
    }
  });

  it('never list a key that is also a group of other keys', () => {
    const all = [...listed, ...phraseKeys];
    const clashes = all.filter((key) => all.some((other) => other.startsWith(`${key}.`)));
    expect(clashes).toEqual([]);
  });

  it('give plural keys their "_other" form', () => {
    const missing = [...listed].filter((key) => key.endsWith('_one') && !listed.has(key.replace(/_one$/, '_other')));
    expect(missing).toEqual([]);
  });
});
