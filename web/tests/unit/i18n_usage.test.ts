/// <reference types="node" />
// The views name their texts by key; a key without a text shows up on screen as the raw key.
// This reads the page sources for every key they use and holds both dictionaries to it.
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { TRANSLATION_KEYS } from '../../src/library/i18n/keys';
import type { Dictionary } from '../../src/library/i18n/dictionary';
import { DICTIONARIES } from '../../src/library/i18n/translate';

const sourceRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../src');
// The dictionaries and the key list name every key; they are what is checked, not users of it.
const dictionaryFiles = new Set(['keys.ts', 'en.ts', 'tr.ts'].map((name) => path.join(sourceRoot, 'library/i18n', name)));

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((item) => {
    const full = path.join(dir, item.name);
    if (item.isDirectory()) return sourceFiles(full);
    return /\.tsx?$/.test(item.name) && !dictionaryFiles.has(full) ? [full] : [];
  });
}

const groups = Object.keys(TRANSLATION_KEYS);
const keyShape = new RegExp(`^(?:${groups.map((g) => g.replace(/[-.]/g, '\\$&')).join('|')})\\.[A-Za-z0-9_.${'$'}{}-]+$`);

/** The string and template literals of a source that look like a text key of a known group;
 *  a template keeps its `${...}` parts, which stand for any one key segment. */
function keysUsed(source: string): string[] {
  const found = new Set<string>();
  for (const match of source.matchAll(/'([^'\\\n]*)'|"([^"\\\n]*)"|`([^`\\]*)`/g)) {
    const text = match[1] ?? match[2] ?? match[3] ?? '';
    if (keyShape.test(text) && !/\.(?:tsx?|json|svg|css|html|js)$/.test(text)) found.add(text);
  }
  return [...found];
}

function leaves(dictionary: Dictionary, prefix = '', into = new Set<string>()): Set<string> {
  for (const [key, value] of Object.entries(dictionary)) {
    const full = prefix ? `${prefix}.${key}` : key;
    if (typeof value === 'string') into.add(full);
    else leaves(value, full, into);
  }
  return into;
}

const written = { en: leaves(DICTIONARIES.en), tr: leaves(DICTIONARIES.tr) };

/** A used key has a text when the plain key or its plural form is written; a template key
 *  when at least one written key fits it. */
function hasText(texts: Set<string>, used: string): boolean {
  if (!used.includes('${')) return texts.has(used) || texts.has(`${used}_other`);
  const pattern = new RegExp(`^${used.split(/\$\{[^}]*\}/).map((part) => part.replace(/[.*+?^$()|[\]\\-]/g, '\\$&')).join('[A-Za-z0-9_-]+')}(?:_other)?$`);
  return [...texts].some((key) => pattern.test(key));
}

describe('texts used by the page', () => {
  const uses = sourceFiles(sourceRoot).flatMap((file) =>
    keysUsed(readFileSync(file, 'utf8')).map((key) => ({ key, file: path.relative(sourceRoot, file) })),
  );

  it('finds the keys the views use', () => {
    const keys = new Set(uses.map((use) => use.key));
    for (const key of ['common.copy', 'common.done', 'common.next', 'common.name', 'common.loading', 'seasonal.${group}.kicker']) {
      expect(keys).toContain(key);
    }
  });

  it.each(['en', 'tr'] as const)('are all written in %s', (language) => {
    const missing = uses.filter((use) => !hasText(written[language], use.key)).map((use) => `${use.key} (${use.file})`);
    expect(missing).toEqual([]);
  });
});

describe('the key list', () => {
  it.each(['en', 'tr'] as const)('is written out in full in %s', (language) => {
    const listed = Object.entries(TRANSLATION_KEYS).flatMap(([group, keys]) => keys.map((key) => `${group}.${key}`));
    const expected = language === 'tr' ? listed.filter((key) => !key.endsWith('_one')) : listed;
    expect(expected.filter((key) => !written[language].has(key))).toEqual([]);
  });
});

describe('keysUsed', () => {
  it.each([
    [`t('common.copy')`, ['common.copy']],
    [`t("pals.duel.sent", { name })`, ['pals.duel.sent']],
    ['t(`seasonal.${group}.title`)', ['seasonal.${group}.title']],
    [`import x from './home.tsx'; const f = 'settings.json'`, []],
    [`storage.get('tumbleby.locale'); route('settings:account')`, []],
  ])('%s', (source, expected) => {
    expect(keysUsed(source)).toEqual(expected);
  });
});
