// What a browse route lists: its title, the base of its query and which controls it offers.
import { CATEGORIES } from '../../shared/categories';
import type { Language } from '../../shared/language';
import type { CategoryRecord, ListQuery } from '../catalog/types';

export interface BrowseRoute {
  section: 'trending' | 'new' | 'category' | 'search' | 'tag' | 'discover';
  titleKey?: string;
  title?: string;
  subtitleKey?: string;
  base: ListQuery;
  sortSelector: boolean;
  filters: boolean;
  defaultSort: string;
}

export const SORTS = ['trending', 'new', 'popular', 'liked', 'used'] as const;
export const KINDS = ['all', 'character', 'overlay', 'effect'] as const;
export const PAGE_SIZE = 24;
export const AUTO_PAGES = 8;

export function browseRoute(route: string, language: Language, categories: CategoryRecord[] = []): BrowseRoute {
  if (route === 'trending') {
    return { section: 'trending', titleKey: 'browse.trending', subtitleKey: 'browse.trendingSub', base: { sort: 'trending' }, sortSelector: false, filters: true, defaultSort: 'trending' };
  }
  if (route === 'new') {
    return { section: 'new', titleKey: 'browse.new', subtitleKey: 'browse.newSub', base: { sort: 'new' }, sortSelector: false, filters: true, defaultSort: 'trending' };
  }
  if (route.startsWith('category:')) {
    const slug = route.slice('category:'.length);
    const listed = categories.find((category) => category.slug === slug);
    const row = CATEGORIES.find((category) => category.slug === slug);
    const title = listed
      ? `${listed.emoji} ${listed.name}`
      : row
        ? `${row.emoji} ${language === 'tr' ? row.nameTr : row.name}`
        : slug;
    return { section: 'category', title, base: { category: slug }, sortSelector: true, filters: false, defaultSort: 'trending' };
  }
  if (route.startsWith('search:')) {
    const q = route.slice('search:'.length);
    return { section: 'search', title: `“${q}”`, subtitleKey: 'browse.searchResults', base: { q }, sortSelector: true, filters: true, defaultSort: 'popular' };
  }
  if (route.startsWith('tag:')) {
    const tag = route.slice('tag:'.length);
    return { section: 'tag', title: `#${tag}`, base: { tag }, sortSelector: true, filters: false, defaultSort: 'trending' };
  }
  return { section: 'discover', titleKey: 'browse.discover', subtitleKey: 'browse.discoverSub', base: {}, sortSelector: true, filters: true, defaultSort: 'trending' };
}

export function listQuery(
  route: BrowseRoute,
  choices: { sort: string; category: string | null; kind: string },
  page: number,
): ListQuery {
  const query: ListQuery = { ...route.base, page, limit: PAGE_SIZE };
  if (route.sortSelector) query.sort = choices.sort;
  if (choices.category) query.category = choices.category;
  if (choices.kind !== 'all') query.kind = choices.kind;
  return query;
}
