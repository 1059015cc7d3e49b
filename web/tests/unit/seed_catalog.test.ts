/// <reference types="node" />
// The content of the built-in catalogue as the library, the stage and the native side rely on
// it: its make-up by kind and category, the shelves the seasons fill, the characters the stage
// names by slug, the animated sets, and the head anchors that let a character wear a hat.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { activeEvent, seasonalShelfOf } from '../../src/library/catalog/catalog';
import type { CatalogEntry, CatalogFile } from '../../src/library/catalog/types';
import { DICTIONARIES } from '../../src/library/i18n/translate';
import { SEASONAL_EVENTS } from '../../src/shared/seasonal';
import { STICK_FIGHTERS } from '../../src/shared/fighters';
import { DECOR_KINDS } from '../../src/stage/scenes/decorations';
import { ACCESSORY_ANCHORS, spriteFileName } from '../../src/stage/render/hats';

const seed = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../seed');
const file = JSON.parse(readFileSync(path.join(seed, 'catalog.json'), 'utf8')) as CatalogFile;
const entries = file.entries;
const bySlug = new Map(entries.map((entry) => [entry.slug, entry]));
const count = (test: (entry: CatalogFile['entries'][number]) => boolean) => entries.filter(test).length;

describe('the make-up of the built-in catalogue', () => {
  it.each([
    // category, characters, overlays, effects
    ['seasonal', 33, 19, 2],
    ['funny', 21, 0, 0],
    ['sports', 11, 0, 0],
    ['animals', 9, 0, 0],
    ['cute', 7, 2, 0],
    ['real-gifs', 0, 8, 0],
    ['relaxing', 2, 3, 1],
    ['cars', 6, 0, 0],
    ['hobbies', 6, 0, 0],
    ['sci-fi', 1, 1, 0],
    ['ambient', 1, 1, 0],
    ['pixel-art', 1, 1, 0],
    ['meme', 1, 1, 0],
    ['effects', 0, 0, 2],
    ['fantasy', 0, 1, 0],
    ['retro', 0, 1, 0],
    ['horror', 0, 1, 0],
    ['gaming', 0, 1, 0],
    ['anime-inspired', 0, 1, 0],
  ] as const)('%s: %i characters, %i overlays, %i effects', (category, characters, overlays, effects) => {
    const inCategory = entries.filter((entry) => entry.category === category);
    expect([
      inCategory.filter((entry) => entry.kind === 'character').length,
      inCategory.filter((entry) => entry.kind === 'overlay').length,
      inCategory.filter((entry) => entry.kind === 'effect').length,
    ]).toEqual([characters, overlays, effects]);
  });

  it('holds 145 entries of the three kinds and the three asset types', () => {
    expect(entries).toHaveLength(145);
    expect([count((e) => e.kind === 'character'), count((e) => e.kind === 'overlay'), count((e) => e.kind === 'effect')]).toEqual([99, 41, 5]);
    expect([count((e) => e.assetType === 'svg'), count((e) => e.assetType === 'webp'), count((e) => e.assetType === 'gif')]).toEqual([128, 9, 8]);
  });

  it('marks featured and starter entries, and gives every character 1 to 22 states', () => {
    expect([
      count((e) => e.featured === true && e.kind === 'character'),
      count((e) => e.featured === true && e.kind === 'overlay'),
      count((e) => e.featured === true && e.kind === 'effect'),
    ]).toEqual([59, 6, 2]);
    expect([count((e) => e.starter === true), count((e) => e.starter === false)]).toEqual([10, 1]);
    const stateCounts = entries.filter((e) => e.character).map((e) => Object.keys(e.character!.states).length);
    expect(Math.min(...stateCounts)).toBe(1);
    expect(Math.max(...stateCounts)).toBe(22);
  });
});

describe('the seasonal shelves', () => {
  it('select 4, 3, 27, 12 and 0 entries by the tags of the five events', () => {
    expect(SEASONAL_EVENTS.map((event) => count((e) => e.tags.includes(event.tag)))).toEqual([4, 3, 27, 12, 0]);
  });

  it.each([
    ['2026-10-29T09:00:00Z', 'cumhuriyet', 4],
    ['2026-11-10T09:00:00Z', '10-kasim', 3],
    ['2026-12-31T09:00:00Z', 'new-year', 27],
    ['2027-01-05T09:00:00Z', 'new-year', 27],
    ['2026-10-20T09:00:00Z', 'halloween', 12],
  ] as const)('on %s the %s shelf shows %i entries', (instant, key, shown) => {
    const event = activeEvent(new Date(instant), 'auto');
    expect(event?.key).toBe(key);
    expect(seasonalShelfOf(file, 'tr', event)?.assets).toHaveLength(shown);
  });

  it('shows no shelf while the event has no entries', () => {
    const event = activeEvent(new Date('2027-02-10T09:00:00Z'), 'auto');
    expect(event?.key).toBe('valentines');
    expect(seasonalShelfOf(file, 'en', event)).toBeNull();
  });
});

describe('the characters the stage names', () => {
  it.each(Object.keys(DECOR_KINDS))('decoration %s stands still until it is moved', (slug) => {
    const character = bySlug.get(slug)?.character;
    expect(character, slug).toBeDefined();
    expect(character!.triggers).toEqual([]);
    expect(character!.behaviors).toEqual([]);
  });

  it.each(STICK_FIGHTERS.map((fighter) => fighter.slug))('fighter %s has the moves of a fight', (slug) => {
    const states = Object.keys(bySlug.get(slug)?.character?.states ?? {});
    for (const move of ['idle', 'walk', 'run', 'guard', 'strike', 'block', 'hit', 'ko', 'getup', 'bump', 'cheer', 'happy']) expect(states, `${slug} ${move}`).toContain(move);
    expect(Object.keys((bySlug.get(slug)!.character!.lines as Record<string, object>)['en']!)).toEqual(expect.arrayContaining(['battlecry', 'win', 'lose', 'goodgame']));
  });
});

function animationFiles(): string[] {
  const names = new Set<string>();
  for (const entry of entries) {
    if (entry.assetType !== 'svg') names.add(entry.file);
    for (const state of Object.values(entry.character?.states ?? {})) {
      if (state.animation.type === 'image' && state.animation.src) names.add(state.animation.src);
    }
  }
  return [...names].sort();
}

describe('the animated sets', () => {
  it('are 26 files in four set folders', () => {
    const names = animationFiles();
    expect(names).toHaveLength(26);
    expect(new Set(names.map((name) => name.split('/')[0]))).toEqual(new Set(['lulu', 'studio', 'bayram', 'motion']));
  });

  it.each(animationFiles())('%s is an animated image of its type', (name) => {
    const bytes = readFileSync(path.join(seed, name));
    if (name.endsWith('.webp')) {
      expect(bytes.subarray(0, 4).toString('latin1') + bytes.subarray(8, 12).toString('latin1')).toBe('RIFFWEBP');
      expect(bytes.includes(Buffer.from('ANIM'))).toBe(true);
      expect(bytes.indexOf(Buffer.from('ANMF'))).not.toBe(bytes.lastIndexOf(Buffer.from('ANMF')));
    } else {
      expect(bytes.subarray(0, 6).toString('latin1')).toBe('GIF89a');
      // More than one image descriptor after the global colour table: several frames.
      expect(bytes.filter((byte, i) => byte === 0x2c && bytes[i - 1] === 0x00).length).toBeGreaterThan(1);
    }
  });
});

describe('the head anchors', () => {
  const rows = Object.entries(ACCESSORY_ANCHORS);

  it.each(rows)('%s names a sprite whose head group is there', (sprite, anchor) => {
    const text = readFileSync(path.join(seed, sprite), 'utf8');
    expect(text).toContain(`<g class="${anchor.t}"`);
    for (const hidden of anchor.hide ?? []) expect(text).toContain(`<g class="${hidden}"`);
  });

  it('let every round character wear a hat in every pose, and nothing that has no head group', () => {
    for (const entry of entries) {
      const sprites = Object.values(entry.character?.states ?? {})
        .filter((state) => state.animation.type === 'svg')
        .map((state) => spriteFileName(state.animation.src!));
      const withHead = sprites.filter((sprite) => readFileSync(path.join(seed, sprite), 'utf8').includes('<g class="head"'));
      expect(sprites.filter((sprite) => !withHead.includes(sprite) && sprite in ACCESSORY_ANCHORS), entry.slug).toEqual([]);
      expect(withHead.filter((sprite) => !(sprite in ACCESSORY_ANCHORS)), entry.slug).toEqual([]);
    }
    expect(existsSync(path.join(seed, 'pal-walk.svg')) && 'pal-walk.svg' in ACCESSORY_ANCHORS).toBe(true);
  });
});

// What a reader of either language finds in every entry: its own name in its own texts, a
// description of its own, a credit for its art, characters that can act out every state the
// stage asks of them, decorations that answer, and a label for every state the detail sheet lists.
const word = (text: string, name: string) => new RegExp(`(?<!\\p{L})${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(?!\\p{L})`, 'u').test(text);
const texts = {
  en: (e: CatalogEntry): [string, string] => [e.name, e.description],
  tr: (e: CatalogEntry): [string, string] => [e.nameTr, e.descriptionTr],
} as const;
const animatedSets = entries.filter((e) => Object.values(e.character?.states ?? {}).some((state) => state.animation.type === 'image'));
// The states the stage asks of every character: rest, walk, being carried and dropped, a joy,
// a greeting, and the four ends of a duel.
const EVERY_CHARACTER_CAN = ['idle', 'walk', 'happy', 'dragged', 'fall', 'wave', 'jump', 'huh', 'giveup'];

const unnamed = (e: CatalogEntry, key: 'description' | 'descriptionTr') =>
  e[key].replaceAll(e.name, '').replaceAll(e.nameTr, '').toLocaleLowerCase('tr');

type Check = (entry: CatalogEntry) => string[];
const CHECKS: ReadonlyArray<readonly [string, Check]> = [
  ['each description names the entry in its own language and never in the other', (e) => {
    const faults: string[] = [];
    for (const [language, other] of [['en', 'tr'], ['tr', 'en']] as const) {
      const [name, description] = texts[language](e);
      const [otherName] = texts[other](e);
      if (!description.includes(name)) faults.push(`${language} description lacks "${name}"`);
      if (!name.includes(otherName) && word(description, otherName)) faults.push(`${language} description says "${otherName}"`);
    }
    return faults;
  }],
  ['no description is another entry\'s with the name swapped', (e) => (['description', 'descriptionTr'] as const)
    .filter((key) => entries.some((other) => other !== e && unnamed(other, key) === unnamed(e, key)))
    .map((key) => `${key} shared`)],
  ['its art is credited in both languages', (e) => [
    ...(e.license && e.licenseTr ? [] : ['no license in both languages']),
    ...(e.attribution && e.attributionTr ? [] : ['no attribution in both languages']),
    ...(e.sourceUrl === undefined || /^https:\/\//.test(e.sourceUrl) ? [] : ['sourceUrl not https']),
  ]],
  ['an animated set acts out every state asked of a character, from its own folder', (e) => {
    if (!animatedSets.includes(e)) return [];
    const states = e.character!.states;
    const folder = e.file.split('/')[0];
    return [
      ...EVERY_CHARACTER_CAN.filter((state) => !(state in states)).map((state) => `no ${state}`),
      ...Object.entries(states)
        .filter(([, state]) => state.animation.type !== 'image' || !state.animation.src?.startsWith(`${folder}/`) || !existsSync(path.join(seed, state.animation.src)))
        .map(([name]) => `${name} not an image of ${folder}/`),
    ];
  }],
  ['a decoration that speaks does so in both languages, with the same keys', (e) => {
    const lines = e.character?.lines as Record<string, Record<string, string[]>> | undefined;
    if (!(e.slug in DECOR_KINDS) || !lines) return [];
    const keys = (language: string) => Object.keys(lines[language] ?? {}).sort();
    const empty = ['en', 'tr'].flatMap((language) => Object.entries(lines[language] ?? {}).filter(([, said]) => said.length === 0).map(([key]) => `${language}.${key} empty`));
    return [...(keys('en').length > 0 && keys('en').join() === keys('tr').join() ? [] : ['keys differ']), ...empty];
  }],
  ['every state has a label in both languages', (e) => Object.keys(e.character?.states ?? {}).flatMap((state) =>
    (['en', 'tr'] as const).filter((language) => typeof (DICTIONARIES[language]['states'] as Record<string, unknown>)[state] !== 'string').map((language) => `${language} states.${state}`))],
];

describe('what a reader finds in each entry', () => {
  it.each(CHECKS)('%s', (_, check) => {
    const faults = entries.flatMap((entry) => check(entry).map((fault) => `${entry.slug}: ${fault}`));
    expect(faults).toEqual([]);
  });

  it('gives 54 states of the animated sets their moving images, and leaves lines out of three decorations only', () => {
    expect(animatedSets.flatMap((e) => Object.values(e.character!.states)).filter((state) => state.animation.type === 'image')).toHaveLength(54);
    expect(entries.filter((e) => e.character && !e.character.lines).map((e) => e.slug).sort()).toEqual(['bonsai', 'tas-fener', 'torii']);
  });
});
