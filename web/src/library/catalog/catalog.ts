// The built-in catalogue: loaded once per page, it stands in for the web service's lists while the
// service cannot be reached and is the source of every built-in character's definition.
import { CATEGORIES, categoryName } from '../../shared/categories';
import { assetTypeForExtension, oneStateDefinition, rebaseDefinition, type CharacterDefinition } from '../../shared/definitions';
import type { Language } from '../../shared/language';
import { activeSeasonalEvent, SEASONAL_EVENTS, type SeasonalEvent } from '../../shared/seasonal';
import { ApiError, isApiError } from '../api/client';
import type {
  AssetDetail,
  AssetSummary,
  AssetTag,
  CatalogEntry,
  CatalogFile,
  CategoryRecord,
  HomeShelves,
  ListPage,
  ListQuery,
  SeasonalShelf,
} from './types';

export const CATALOG_URL = '/seed/catalog.json';
const BUILT_IN_DATE = '2026-01-01T00:00:00.000Z';

let pending: Promise<CatalogFile> | null = null;
let snapshot: CatalogFile | null = null;

export function loadCatalog(fetcher: typeof fetch = (input, init) => globalThis.fetch(input, init)): Promise<CatalogFile> {
  pending ??= fetcher(CATALOG_URL)
    .then(async (response) => {
      if (!response.ok) throw new Error(`catalog ${response.status}`);
      const file = (await response.json()) as CatalogFile;
      snapshot = file;
      return file;
    })
    .catch((error: unknown) => {
      pending = null;
      throw error;
    });
  return pending;
}

export function catalogSnapshot(): CatalogFile | null {
  return snapshot;
}

/** Puts a file in place of the loaded one (tests and the page's own start). */
export function setCatalogForTests(file: CatalogFile | null): void {
  snapshot = file;
  pending = file ? Promise.resolve(file) : null;
}

export function findCatalogEntry(slugOrId: string): CatalogEntry | null {
  const slug = slugOrId.replace(/^seed:/, '');
  return snapshot?.entries.find((entry) => entry.slug === slug) ?? null;
}

export function seedPath(file: string): string {
  return `seed/${file.replace(/^\/seed\//, '').replace(/^seed\//, '').replace(/^\//, '')}`;
}

/** The animation type that draws an asset type. */
export const animationType = assetTypeForExtension;

const localName = (entry: CatalogEntry, locale: Language) => (locale === 'tr' && entry.nameTr ? entry.nameTr : entry.name);
const localDescription = (entry: CatalogEntry, locale: Language) =>
  locale === 'tr' && entry.descriptionTr ? entry.descriptionTr : entry.description;
const localLicense = (entry: CatalogEntry, locale: Language) => (locale === 'tr' && entry.licenseTr ? entry.licenseTr : entry.license) ?? null;
const localAttribution = (entry: CatalogEntry, locale: Language) =>
  (locale === 'tr' && entry.attributionTr ? entry.attributionTr : entry.attribution) ?? null;

export function catalogEntryToAsset(entry: CatalogEntry, file: CatalogFile, locale: Language): AssetSummary {
  const path = seedPath(entry.file);
  const known = CATEGORIES.some((row) => row.slug === entry.category);
  return {
    id: `seed:${entry.slug}`,
    slug: entry.slug,
    name: localName(entry, locale),
    assetType: entry.assetType,
    kind: entry.kind,
    thumbnailUrl: path,
    previewUrl: path,
    assetUrl: path,
    width: entry.width,
    height: entry.height,
    transparent: true,
    category: known ? { slug: entry.category, name: categoryName(entry.category, locale) } : null,
    creator: {
      id: 'seed-creator',
      username: file.creator.username,
      displayName: file.creator.displayName,
      avatarUrl: null,
      verified: true,
    },
    status: 'published',
    visibility: 'public',
    motionPreset: null,
    isFeatured: entry.featured === true,
    usesCount: 0,
    likesCount: 0,
    favoritesCount: 0,
    downloadsCount: 0,
    createdAt: BUILT_IN_DATE,
  };
}

export function catalogDefinition(entry: CatalogEntry): CharacterDefinition {
  if (entry.character) return rebaseDefinition(entry.character, 'seed');
  return oneStateDefinition({
    id: entry.slug,
    name: entry.name,
    width: entry.width,
    height: entry.height,
    animation: { type: animationType(entry.assetType), src: seedPath(entry.file) },
  });
}

export function catalogEntryToDetail(entry: CatalogEntry, file: CatalogFile, locale: Language): AssetDetail {
  return {
    ...catalogEntryToAsset(entry, file, locale),
    description: localDescription(entry, locale),
    durationMs: null,
    fileSize: 0,
    tags: entry.tags.map((tag) => ({ id: `tag:${tag}`, slug: tag, name: tag, usageCount: 0 })),
    files: [],
    character: catalogDefinition(entry),
    sharesCount: 0,
    viewsCount: 0,
    shareUrl: '',
    isFavorited: false,
    isLiked: false,
    isOwner: false,
    rejectionReason: null,
    updatedAt: BUILT_IN_DATE,
    publishedAt: BUILT_IN_DATE,
    license: localLicense(entry, locale),
    sourceUrl: entry.sourceUrl ?? null,
    attribution: localAttribution(entry, locale),
  };
}

const lowerTr = (text: string) => text.toLocaleLowerCase('tr');

export function matchesQuery(entry: CatalogEntry, text: string): boolean {
  const category = CATEGORIES.find((row) => row.slug === entry.category);
  const haystack = lowerTr(
    [entry.name, entry.nameTr, entry.tags.join(' '), entry.category, category?.nameTr ?? '', entry.description, entry.descriptionTr].join(' '),
  );
  return lowerTr(text)
    .split(/\s+/)
    .filter(Boolean)
    .every((word) => haystack.includes(word));
}

export function sortCatalog(entries: readonly CatalogEntry[], sort?: string | null): CatalogEntry[] {
  const copy = [...entries];
  if (sort === 'new') return copy.reverse();
  const rank =
    sort === 'popular' || sort === 'used' || sort === 'liked'
      ? (entry: CatalogEntry) => (entry.character ? 0 : 2) + (entry.starter === true ? 0 : 1)
      : (entry: CatalogEntry) => (entry.featured === true ? 0 : 1);
  return copy.map((entry, index) => ({ entry, index, rank: rank(entry) }))
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .map(({ entry }) => entry);
}

export function browseCatalogFile(file: CatalogFile, query: ListQuery, locale: Language): ListPage {
  let entries = file.entries;
  if (query.category) entries = entries.filter((entry) => entry.category === query.category);
  if (query.tag) entries = entries.filter((entry) => entry.tags.includes(query.tag!));
  if (query.kind) entries = entries.filter((entry) => entry.kind === query.kind);
  if (query.type) entries = entries.filter((entry) => entry.assetType === query.type);
  if (query.q) entries = entries.filter((entry) => matchesQuery(entry, query.q!));
  const sorted = sortCatalog(entries, query.sort);
  const page = query.page ?? 1;
  const limit = query.limit ?? 24;
  return {
    items: sorted.slice((page - 1) * limit, page * limit).map((entry) => catalogEntryToAsset(entry, file, locale)),
    page,
    limit,
    total: sorted.length,
    hasMore: page * limit < sorted.length,
  };
}

export async function browseCatalog(query: ListQuery, locale: Language): Promise<ListPage> {
  return browseCatalogFile(await loadCatalog(), query, locale);
}

export function popularTags(file: CatalogFile): AssetTag[] {
  const counts = new Map<string, number>();
  for (const entry of file.entries) for (const tag of entry.tags) counts.set(tag, (counts.get(tag) ?? 0) + 1);
  return [...counts]
    .map(([tag, count], index) => ({ tag, count, index }))
    .sort((a, b) => b.count - a.count || a.index - b.index)
    .slice(0, 14)
    .map(({ tag, count }) => ({ id: `tag:${tag}`, slug: tag, name: tag, usageCount: count }));
}

export function catalogCategories(file: CatalogFile, locale: Language): CategoryRecord[] {
  return CATEGORIES.map((row, index) => ({
    id: `cat:${row.slug}`,
    slug: row.slug,
    name: locale === 'tr' ? row.nameTr : row.name,
    emoji: row.emoji,
    color: row.color,
    sortOrder: index,
    isActive: true,
    assetCount: file.entries.filter((entry) => entry.category === row.slug).length,
  }));
}

export const SEASONAL_OVERRIDE_KEY = 'tumbleby.dev.seasonalEvent';

export function seasonalOverride(): string {
  try {
    return globalThis.localStorage?.getItem(SEASONAL_OVERRIDE_KEY) ?? 'auto';
  } catch {
    return 'auto';
  }
}

export function setSeasonalOverride(value: string): void {
  try {
    if (value === 'auto') globalThis.localStorage?.removeItem(SEASONAL_OVERRIDE_KEY);
    else globalThis.localStorage?.setItem(SEASONAL_OVERRIDE_KEY, value);
  } catch {
    // Storage unavailable: the override lasts for nothing, as if it had never been set.
  }
}

export function activeEvent(now: Date = new Date(), override: string = seasonalOverride()): SeasonalEvent | null {
  if (override === 'none') return null;
  if (override === 'auto') return activeSeasonalEvent(now);
  return SEASONAL_EVENTS.find((event) => event.key === override) ?? null;
}

export function seasonalShelfOf(file: CatalogFile, locale: Language, event: SeasonalEvent | null): SeasonalShelf | null {
  if (!event) return null;
  const entries = file.entries.filter((entry) => entry.tags.includes(event.tag));
  if (entries.length === 0) return null;
  return {
    key: event.key,
    title: locale === 'tr' ? event.titleTr : event.title,
    emoji: event.emoji,
    assets: entries.map((entry) => catalogEntryToAsset(entry, file, locale)),
  };
}

export async function seasonalShelf(locale: Language, now: Date = new Date()): Promise<SeasonalShelf | null> {
  return seasonalShelfOf(await loadCatalog(), locale, activeEvent(now));
}

/** The seasonal shelf of a home answer from the service, under the developer override: "none"
 *  (or a key no event has) hides even a shelf the service sent; with any other override a
 *  missing shelf comes from the catalogue, as does an absent one. */
export async function seasonalOfRemoteHome(
  remote: SeasonalShelf | null | undefined,
  locale: Language,
  now: Date = new Date(),
  override: string = seasonalOverride(),
): Promise<SeasonalShelf | null> {
  if (override !== 'auto' && activeEvent(now, override) === null) return null;
  if (remote === undefined || (remote === null && override !== 'auto')) return seasonalShelf(locale, now).catch(() => null);
  return remote;
}

export function catalogHomeOf(file: CatalogFile, locale: Language, now: Date = new Date()): HomeShelves {
  const summaries = (entries: CatalogEntry[]) => entries.map((entry) => catalogEntryToAsset(entry, file, locale));
  return {
    featured: summaries(file.entries.filter((entry) => entry.featured === true)),
    trending: summaries(sortCatalog(file.entries, 'trending').slice(0, 12)),
    newest: summaries(sortCatalog(file.entries, 'new').slice(0, 12)),
    mostUsed: summaries(sortCatalog(file.entries, 'used').slice(0, 12)),
    categories: catalogCategories(file, locale),
    popularTags: popularTags(file),
    starter: summaries(file.entries.filter((entry) => entry.starter === true).slice(0, 6)),
    seasonal: seasonalShelfOf(file, locale, activeEvent(now)),
  };
}

export async function catalogHome(locale: Language): Promise<HomeShelves> {
  return catalogHomeOf(await loadCatalog(), locale);
}

export async function catalogSuggest(text: string, locale: Language) {
  const file = await loadCatalog();
  const needle = lowerTr(text);
  return {
    assets: file.entries.filter((entry) => matchesQuery(entry, text)).slice(0, 6).map((entry) => catalogEntryToAsset(entry, file, locale)),
    tags: popularTags(file).filter((tag) => lowerTr(tag.name).includes(needle)).slice(0, 5),
    creators: [] as unknown[],
  };
}

/** The web service's answer while it is up; the catalogue's when it is down or unreachable. */
export async function withOfflineFallback<T>(
  online: boolean | null,
  remote: () => Promise<T>,
  local: () => Promise<T>,
): Promise<{ data: T; offline: boolean }> {
  if (online) {
    try {
      return { data: await remote(), offline: false };
    } catch (error) {
      if (!isApiError(error) || !error.isNetwork) throw error;
    }
  }
  return { data: await local(), offline: true };
}

/** The category list of the web service, or the catalogue's while the service is down. */
export function categoriesWithFallback(
  online: boolean | null,
  remote: () => Promise<unknown>,
  locale: Language,
): Promise<{ data: CategoryRecord[]; offline: boolean }> {
  return withOfflineFallback<CategoryRecord[]>(
    online,
    async () => ((await remote()) as { items?: CategoryRecord[] }).items ?? [],
    async () => catalogCategories(await loadCatalog(), locale),
  );
}

export const NOT_FOUND_MESSAGE = "We couldn't find that character.";

export function notFound(): ApiError {
  return new ApiError(404, 'not_found', NOT_FOUND_MESSAGE);
}
