/// <reference types="node" />
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CATEGORIES } from '../../src/shared/categories';
import { DEFAULT_MESSENGER_SLUG } from '../../src/shared/pals';
import { SEASONAL_EVENTS } from '../../src/shared/seasonal';
import { ApiError } from '../../src/library/api/client';
import {
  activeEvent,
  browseCatalogFile,
  catalogCategories,
  catalogDefinition,
  catalogEntryToAsset,
  catalogEntryToDetail,
  catalogHomeOf,
  findCatalogEntry,
  loadCatalog,
  matchesQuery,
  popularTags,
  seasonalOfRemoteHome,
  seasonalShelfOf,
  seedPath,
  setCatalogForTests,
  sortCatalog,
  withOfflineFallback,
} from '../../src/library/catalog/catalog';
import { confirmed, merged, readFavorites, toggled } from '../../src/library/catalog/favorites';
import {
  assetToGif,
  assetToSource,
  cleanGifTitle,
  gifToAsset,
  gifToSource,
  localAssetToSource,
  offeredAsCharacter,
  versionAtLeast,
  withDownloadFallback,
} from '../../src/library/catalog/sources';
import type { AssetSummary, CatalogEntry, CatalogFile, GifItem } from '../../src/library/catalog/types';

const seed = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../seed');
const shipped = JSON.parse(readFileSync(path.join(seed, 'catalog.json'), 'utf8')) as CatalogFile;

function entry(slug: string, extra: Partial<CatalogEntry> = {}): CatalogEntry {
  return {
    slug,
    name: slug.toUpperCase(),
    nameTr: '',
    description: `about ${slug}`,
    descriptionTr: '',
    category: 'funny',
    tags: ['x'],
    kind: 'overlay',
    assetType: 'svg',
    file: `${slug}.svg`,
    width: 100,
    height: 80,
    ...extra,
  };
}

const fileOf = (...entries: CatalogEntry[]): CatalogFile => ({
  version: 2,
  creator: { username: 'tumbleby', displayName: 'Tumbleby', bio: '', bioTr: '' },
  entries,
});

describe('the shipped catalogue', () => {
  const slugs = shipped.entries.map((e) => e.slug);
  const sprites = readdirSync(seed).filter((name) => name.endsWith('.svg'));
  const referenced = new Set<string>();
  for (const e of shipped.entries) {
    referenced.add(e.file);
    for (const state of Object.values(e.character?.states ?? {})) {
      if (state.animation.src) referenced.add(state.animation.src);
      for (const frame of state.animation.frames ?? []) referenced.add(frame);
    }
  }

  it('has the format version and the creator block', () => {
    expect(Object.keys(shipped)).toEqual(['version', 'creator', 'entries']);
    expect(shipped.version).toBe(2);
    expect(shipped.creator.username).toBe('tumbleby');
  });

  it.each(shipped.entries.map((e) => [e.slug, e] as const))('entry %s is valid', (_slug, e) => {
    expect(e.slug).toMatch(/^[a-z0-9-]{1,80}$/);
    for (const key of ['name', 'nameTr', 'description', 'descriptionTr', 'file'] as const) expect(typeof e[key]).toBe('string');
    expect(e.name).not.toBe('');
    expect(CATEGORIES.map((c) => c.slug)).toContain(e.category);
    expect(e.tags.length).toBeGreaterThanOrEqual(3);
    expect(e.tags.length).toBeLessThanOrEqual(25);
    expect(['character', 'overlay', 'effect']).toContain(e.kind);
    expect(['svg', 'webp', 'gif']).toContain(e.assetType);
    expect(Number.isInteger(e.width) && e.width > 0 && Number.isInteger(e.height) && e.height > 0).toBe(true);
    if (e.kind === 'character') {
      const c = e.character!;
      expect(c).toMatchObject({ schemaVersion: 1, id: e.slug });
      expect(Object.keys(c.states).length).toBeGreaterThan(0);
      expect(c.states[c.defaultState]).toBeDefined();
      for (const trigger of c.triggers as { state: string }[]) expect(c.states[trigger.state]).toBeDefined();
    } else {
      expect(e.character).toBeUndefined();
    }
  });

  it('has unique slugs and every built-in the program names', () => {
    expect(new Set(slugs).size).toBe(slugs.length);
    for (const slug of [DEFAULT_MESSENGER_SLUG, 'sleepy-cat', 'tiny-robot', 'campfire']) expect(slugs).toContain(slug);
    expect(findCatalogEntryIn(shipped, 'sleepy-cat')!.character!.states['sleep']!.animation.src).toBe('cat-sleep.svg');
  });

  it('names only sprites that exist, and every sprite is named', () => {
    for (const file of referenced) expect(existsSync(path.join(seed, file)), file).toBe(true);
    for (const sprite of sprites) expect(referenced.has(sprite), sprite).toBe(true);
  });

  it('ships sprites that are small, self-contained vector files', () => {
    for (const sprite of sprites) {
      const text = readFileSync(path.join(seed, sprite), 'utf8');
      expect(text.startsWith('<svg xmlns="http://www.w3.org/2000/svg"'), sprite).toBe(true);
      expect(text, sprite).not.toMatch(/<script|href=|url\(/i);
    }
  });

  it('offers every seasonal event that has entries a shelf', () => {
    for (const event of SEASONAL_EVENTS) {
      const tagged = shipped.entries.filter((e) => e.tags.includes(event.tag)).length;
      expect(seasonalShelfOf(shipped, 'en', event)?.assets.length ?? 0).toBe(tagged);
    }
    expect(shipped.entries.some((e) => e.tags.includes('dekor'))).toBe(true);
  });
});

function findCatalogEntryIn(file: CatalogFile, slug: string) {
  return file.entries.find((e) => e.slug === slug);
}

describe('loading', () => {
  afterEach(() => setCatalogForTests(null));

  it('fetches once, and again after a failure', async () => {
    setCatalogForTests(null);
    const fetcher = vi
      .fn()
      .mockResolvedValueOnce(new Response('', { status: 503 }))
      .mockResolvedValueOnce(new Response(JSON.stringify(fileOf(entry('a')))));
    await expect(loadCatalog(fetcher)).rejects.toThrow('catalog 503');
    expect(findCatalogEntry('seed:a')).toBeNull();
    await loadCatalog(fetcher);
    await loadCatalog(fetcher);
    expect(fetcher).toHaveBeenCalledTimes(2);
    expect(fetcher).toHaveBeenCalledWith('/seed/catalog.json');
    expect(findCatalogEntry('seed:a')?.slug).toBe('a');
  });
});

describe('entries as cards and details', () => {
  const file = fileOf(
    entry('plain', { nameTr: '', descriptionTr: 'türkçe', category: 'no-such-category', attribution: 'Only in English' }),
    entry('named', { nameTr: 'Adlı', category: 'cute', license: 'Public Domain', licenseTr: 'Kamu malı', attribution: 'Drawn by us', attributionTr: 'Biz çizdik' }),
  );

  it.each([
    ['plain', 'tr', 'PLAIN', null],
    ['named', 'tr', 'Adlı', { slug: 'cute', name: 'Sevimli' }],
    ['named', 'en', 'NAMED', { slug: 'cute', name: 'Cute' }],
  ] as const)('%s in %s', (slug, locale, name, category) => {
    const card = catalogEntryToAsset(file.entries.find((e) => e.slug === slug)!, file, locale);
    expect(card).toMatchObject({ id: `seed:${slug}`, name, category, thumbnailUrl: `seed/${slug}.svg`, transparent: true, status: 'published' });
    expect(card.creator).toEqual({ id: 'seed-creator', username: 'tumbleby', displayName: 'Tumbleby', avatarUrl: null, verified: true });
  });

  it('details carry the localised description, tags and credits', () => {
    const detail = catalogEntryToDetail(file.entries[1]!, file, 'en');
    expect(detail.tags).toEqual([{ id: 'tag:x', slug: 'x', name: 'x', usageCount: 0 }]);
    expect([detail.license, detail.sourceUrl, detail.attribution]).toEqual(['Public Domain', null, 'Drawn by us']);
    expect(catalogEntryToDetail(file.entries[1]!, file, 'tr')).toMatchObject({ license: 'Kamu malı', attribution: 'Biz çizdik' });
    // A credit without its Turkish line shows the English one rather than none.
    expect(catalogEntryToDetail(file.entries[0]!, file, 'tr')).toMatchObject({ description: 'türkçe', attribution: 'Only in English' });
  });

  it.each([
    ['/seed/a.svg', 'seed/a.svg'],
    ['seed/a.svg', 'seed/a.svg'],
    ['/studio/b.webp', 'seed/studio/b.webp'],
    ['c.svg', 'seed/c.svg'],
  ])('seedPath(%s) is %s', (input, expected) => expect(seedPath(input)).toBe(expected));

  it('rebases a character on seed/ but keeps web addresses, and builds one state for an image', () => {
    const character = {
      schemaVersion: 1, id: 'c', name: 'C', defaultState: 'idle', baseSize: { width: 10, height: 10 },
      states: {
        idle: { animation: { type: 'svg', src: 'c-idle.svg' } },
        run: { animation: { type: 'frames', frames: ['/seed/f1.svg', 'https://x/f2.png'] } },
      },
      triggers: [], behaviors: [],
    };
    const rebased = catalogDefinition(entry('c', { kind: 'character', character }));
    expect(rebased.states['idle']!.animation.src).toBe('seed/c-idle.svg');
    expect(rebased.states['run']!.animation.frames).toEqual(['seed/f1.svg', 'https://x/f2.png']);
    expect(character.states.idle.animation.src).toBe('c-idle.svg');
    expect(catalogDefinition(entry('g', { assetType: 'gif', file: 'real/g.gif', width: 0 }))).toMatchObject({
      defaultState: 'idle',
      baseSize: { width: 200, height: 80 },
      states: { idle: { animation: { type: 'image', src: 'seed/real/g.gif' }, loop: true } },
    });
  });
});

describe('queries', () => {
  const many = fileOf(...Array.from({ length: 30 }, (_, i) => entry(`e${i}`, { featured: i === 7, tags: i % 2 ? ['odd'] : ['even'] })));

  it('pages 24 at a time', () => {
    const second = browseCatalogFile(many, { page: 2, limit: 24 }, 'en');
    expect([second.items.length, second.total, second.hasMore]).toEqual([6, 30, false]);
    expect(browseCatalogFile(many, { page: 1 }, 'en').hasMore).toBe(true);
  });

  it('filters by category, tag, kind and type', () => {
    const file = fileOf(
      entry('a', { category: 'cute', kind: 'character' }),
      entry('b', { category: 'cute', tags: ['zzz'] }),
      entry('c', { assetType: 'gif' }),
    );
    const slugs = (query: object) => browseCatalogFile(file, query, 'en').items.map((i) => i.slug);
    expect(slugs({ category: 'cute' })).toEqual(['a', 'b']);
    expect(slugs({ tag: 'zzz' })).toEqual(['b']);
    expect(slugs({ kind: 'character' })).toEqual(['a']);
    expect(slugs({ type: 'gif' })).toEqual(['c']);
    expect(slugs({ category: null, tag: '' })).toEqual(['a', 'b', 'c']);
  });

  it.each([
    ['sleepy CAT', true],
    ['cat dog', false],
    ['İSTANBUL', true],
    ['kedi', true],
    ['  ', true],
  ])('the query %j matches by every word under Turkish case rules: %s', (query, expected) => {
    const e = entry('sleepy-cat', { name: 'Sleepy Cat', tags: ['kedi'], description: 'lives in istanbul' });
    expect(matchesQuery(e, query)).toBe(expected);
  });

  it('matches the Turkish category name', () => {
    expect(matchesQuery(entry('x', { category: 'animals' }), 'hayvanlar')).toBe(true);
  });

  it.each([
    ['new', ['s', 'f', 'c', 'p']],
    ['trending', ['f', 'p', 'c', 's']],
    [undefined, ['f', 'p', 'c', 's']],
    ['popular', ['s', 'c', 'p', 'f']],
    ['used', ['s', 'c', 'p', 'f']],
  ])('orders by %s', (sort, expected) => {
    const character = catalogDefinition(entry('c'));
    const entries = [
      entry('p'),
      entry('c', { kind: 'character', character }),
      entry('f', { featured: true }),
      entry('s', { kind: 'character', character, starter: true }),
    ];
    expect(sortCatalog(entries, sort).map((e) => e.slug)).toEqual(expected);
    expect(entries.map((e) => e.slug)).toEqual(['p', 'c', 'f', 's']);
  });

  it('counts tags and categories', () => {
    expect(popularTags(many).map((t) => [t.slug, t.usageCount])).toEqual([['even', 15], ['odd', 15]]);
    const categories = catalogCategories(many, 'tr');
    expect(categories).toHaveLength(CATEGORIES.length);
    expect(categories.find((c) => c.slug === 'funny')).toMatchObject({ id: 'cat:funny', name: 'Komik', assetCount: 30 });
  });

  it('builds the home shelves', () => {
    const home = catalogHomeOf(many, 'en', new Date('2026-06-01T12:00:00Z'));
    expect(home.featured.map((a) => a.slug)).toEqual(['e7']);
    expect(home.trending[0]!.slug).toBe('e7');
    expect(home.newest[0]!.slug).toBe('e29');
    expect(home.trending).toHaveLength(12);
    expect(home.seasonal).toBeNull();
  });
});

describe('seasonal events', () => {
  const storage = new Map<string, string>();
  beforeEach(() => {
    storage.clear();
    vi.stubGlobal('localStorage', {
      getItem: (key: string) => storage.get(key) ?? null,
      setItem: (key: string, value: string) => storage.set(key, value),
      removeItem: (key: string) => storage.delete(key),
    });
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['2026-10-29T12:00:00Z', 'cumhuriyet'],
    ['2026-11-10T12:00:00Z', '10-kasim'],
    ['2026-12-31T12:00:00Z', 'new-year'],
    ['2026-01-05T12:00:00Z', 'new-year'],
    ['2026-10-27T22:30:00Z', 'cumhuriyet'],
    ['2026-06-01T12:00:00Z', null],
  ])('at %s the event is %s', (instant, key) => {
    expect(activeEvent(new Date(instant))?.key ?? null).toBe(key);
  });

  it.each([
    ['none', null],
    ['halloween', 'halloween'],
    ['no-such-event', null],
  ])('the developer override %s gives %s', (override, key) => {
    storage.set('tumbleby.dev.seasonalEvent', override);
    expect(activeEvent(new Date('2026-10-29T12:00:00Z'))?.key ?? null).toBe(key);
  });

  it.each([
    { override: 'none', sent: true, shown: null },
    { override: 'no-such-event', sent: true, shown: null },
    { override: 'auto', sent: true, shown: 'sent' },
    { override: 'halloween', sent: true, shown: 'sent' },
    { override: 'auto', sent: false, shown: null },
  ])('with the override $override a shelf the service sent ($sent) shows $shown', async ({ override, sent, shown }) => {
    const remote = sent ? { key: 'sent', emoji: '🎃', title: 'Sent', assets: [] } : null;
    const shelf = await seasonalOfRemoteHome(remote as never, 'en', new Date('2026-06-01T12:00:00Z'), override);
    expect(shelf?.key ?? null).toBe(shown);
  });

  it('shows no shelf for an event without entries', () => {
    const valentines = SEASONAL_EVENTS.find((e) => e.key === 'valentines')!;
    expect(seasonalShelfOf(fileOf(entry('a')), 'en', valentines)).toBeNull();
    const shelf = seasonalShelfOf(fileOf(entry('b', { tags: ['sevgililer'] })), 'tr', valentines)!;
    expect([shelf.key, shelf.title, shelf.assets.length]).toEqual(['valentines', 'Sevgililer Günü', 1]);
  });
});

describe('offline fallback', () => {
  const local = () => Promise.resolve('local');

  it.each([
    [true, () => Promise.resolve('remote'), { data: 'remote', offline: false }],
    [true, () => Promise.reject(new ApiError(0, 'network', '')), { data: 'local', offline: true }],
    [false, () => Promise.resolve('remote'), { data: 'local', offline: true }],
    [null, () => Promise.resolve('remote'), { data: 'local', offline: true }],
  ])('online %s', async (online, remote, expected) => {
    expect(await withOfflineFallback(online, remote, local)).toEqual(expected);
  });

  it('raises errors other than network errors', async () => {
    await expect(withOfflineFallback(true, () => Promise.reject(new ApiError(500, 'x', 'boom')), local)).rejects.toThrow('boom');
  });
});

describe('sources', () => {
  const file = fileOf(
    entry('cat', { kind: 'character', character: catalogDefinition(entry('cat', { file: 'cat-idle.svg' })) }),
  );
  beforeEach(() => setCatalogForTests(file));
  afterEach(() => setCatalogForTests(null));

  const remote = (extra: Partial<AssetSummary> & Record<string, unknown> = {}) =>
    ({ ...catalogEntryToAsset(entry('web-thing'), file, 'en'), id: 'abc', assetUrl: 'https://cdn/x.png', thumbnailUrl: null, previewUrl: 'https://cdn/p.png', ...extra }) as AssetSummary;

  it('a built-in listed by the web service uses the shipped definition', () => {
    const source = assetToSource({ ...remote(), id: 'srv-1', slug: 'cat', assetUrl: 'https://cdn/seed/cat-idle.svg' });
    expect(source).toMatchObject({ assetId: 'srv-1', origin: 'builtin', thumbnailUrl: 'seed/cat.svg', width: 100 });
    expect(source.character.states['idle']!.animation.src).toBe('seed/cat-idle.svg');
  });

  it('a web-service asset of frames without a definition plays its frames in order at 12 fps', () => {
    const files = [
      { role: 'frame', url: 'https://cdn/2.png', sortOrder: 2 },
      { role: 'thumb', url: 'https://cdn/t.png', sortOrder: 0 },
      { role: 'frame', url: 'https://cdn/1.png', sortOrder: 1 },
    ];
    const source = assetToSource(remote({ assetType: 'frames', files }));
    expect(source.origin).toBe('remote');
    expect(source.character.states['idle']!.animation).toEqual({ type: 'frames', frames: ['https://cdn/1.png', 'https://cdn/2.png'], fps: 12 });
    expect(source.thumbnailUrl).toBe('https://cdn/p.png');
  });

  it('an imported file keeps its motion preset and frames', () => {
    expect(localAssetToSource({ id: '7', name: 'Clip', path: '/d/library/c.mp4', assetType: 'mp4', motionPreset: 'none' })).toMatchObject({
      assetId: 'local:7', slug: 'local-7', assetType: 'mp4', origin: 'local', motionPreset: null, thumbnailUrl: null, width: 200,
    });
    const moving = localAssetToSource({ id: '8', name: 'P', path: '/d/library/p.png', assetType: 'png', motionPreset: 'float' });
    expect([moving.assetType, moving.character.states['idle']!.animation.motion]).toEqual(['motion', 'float']);
    const frames = localAssetToSource({ id: '9', name: 'F', path: '', assetType: 'frames', frames: ['/a.png', '/b.png'] });
    expect(frames.character.states['idle']!.animation).toEqual({ type: 'frames', frames: ['/a.png', '/b.png'], fps: 12 });
    expect(frames.thumbnailUrl).toBe('/a.png');
  });

  const gif: GifItem = {
    id: 'G1', title: 'Dancing Cat GIF by Someone', previewUrl: 'https://g/p.gif', mp4Url: 'https://g/v.mp4', webpUrl: null,
    gifUrl: 'https://g/a.gif', width: 0, height: 120, pageUrl: 'https://g/page', username: 'someone', rating: 'g',
  };

  it.each([
    ['Dancing Cat GIF by Someone', 'Dancing Cat'],
    ['Wave gif ', 'Wave'],
    [' GIF', 'Untitled'],
    ['GIF', 'GIF'],
    ['Gifted kid', 'Gifted kid'],
  ])('the GIF title %j reads %j', (title, expected) => expect(cleanGifTitle(title, 'Untitled')).toBe(expected));

  it('GIFs become sources and cards and back', () => {
    expect(gifToSource(gif, 'Untitled')).toMatchObject({ assetId: 'giphy:G1', assetType: 'mp4', width: 240, height: 120 });
    expect(gifToSource({ ...gif, mp4Url: null }, 'U').character.states['idle']!.animation).toEqual({ type: 'image', src: 'https://g/a.gif' });
    const card = gifToAsset(gif, 'Untitled');
    expect(card).toMatchObject({ id: 'giphy:G1', kind: 'overlay', assetUrl: 'https://g/v.mp4', thumbnailUrl: 'https://g/a.gif' });
    expect(assetToGif(card)).toMatchObject({ id: 'G1', mp4Url: 'https://g/v.mp4', gifUrl: 'https://g/a.gif', username: 'someone' });
  });

  it('fetches the remote files itself and retries once when the native download failed', async () => {
    const source = assetToSource(remote({ assetType: 'frames', files: [
      { role: 'frame', url: 'https://cdn/1.png', sortOrder: 1 },
      { role: 'frame', url: 'https://cdn/2.png', sortOrder: 2 },
    ] }));
    const action = vi.fn().mockRejectedValueOnce(new Error("Couldn't download https://cdn/1.png: timed out")).mockResolvedValueOnce('placed');
    const cached: string[] = [];
    const fetcher = vi.fn(async () => new Response(new Uint8Array([1, 2])));
    const result = await withDownloadFallback(source, action, async (bytes, url) => cached.push(`${url}:${bytes.length}`), fetcher);
    expect(result).toBe('placed');
    expect(cached).toEqual(['https://cdn/1.png:2', 'https://cdn/2.png:2']);
    expect(action).toHaveBeenCalledTimes(2);
  });

  it('raises the first error when there is nothing to download or the error is another', async () => {
    const builtIn = assetToSource(catalogEntryToAsset(file.entries[0]!, file, 'en'));
    const failing = () => Promise.reject(new Error("Couldn't download x"));
    await expect(withDownloadFallback(builtIn, failing, vi.fn())).rejects.toThrow("Couldn't download x");
  });

  it.each([
    ['0.3.16', '0.3.15', true],
    ['0.3.16', '0.3.16', true],
    ['0.3.16-dev', '0.3.16', true],
    ['0.3.9', '0.3.15', false],
    ['1', '0.9.9', true],
    ['0.3', '0.3.1', false],
  ])('version %s is at least %s: %s', (version, minimum, expected) => expect(versionAtLeast(version, minimum)).toBe(expected));

  it('offers characters by version only', () => {
    const character = entry('c', { kind: 'character', minAppVersion: '0.3.0' });
    expect(offeredAsCharacter(character, '0.3.16')).toBe(true);
    expect(offeredAsCharacter(character, null)).toBe(false);
    expect(offeredAsCharacter(entry('o'), '9.9.9')).toBe(false);
    expect(offeredAsCharacter({ ...character, minAppVersion: undefined }, null)).toBe(true);
  });
});

describe('favourites', () => {
  const card = (slug: string) => ({ slug, id: `seed:${slug}` }) as AssetSummary;

  it('a broken record reads as empty', () => {
    const storage = (value: string) => ({ getItem: () => value }) as unknown as Storage;
    expect(readFavorites(storage('{nope'))).toEqual({ items: {}, pending: {} });
    expect(readFavorites(storage('{"items":{}}'))).toEqual({ items: {}, pending: {} });
  });

  it('toggling twice while offline leaves a pending removal and no item', () => {
    const once = toggled({ items: {}, pending: {} }, card('a'));
    const twice = toggled(once.store, card('a'));
    expect([once.on, twice.on]).toEqual([true, false]);
    expect(twice.store).toEqual({ items: {}, pending: { a: false } });
    expect(confirmed(twice.store, 'a', true)).toBe(twice.store);
    expect(confirmed(twice.store, 'a', false).pending).toEqual({});
  });

  it('the server list keeps pending changes', () => {
    const store = { items: { b: card('b') }, pending: { a: false, b: true } };
    expect(Object.keys(merged(store, [card('a'), card('c')]).items)).toEqual(['c', 'b']);
  });
});
