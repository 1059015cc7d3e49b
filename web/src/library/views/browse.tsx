// The browse lists: discover, trending, new, a category, a tag or a search, page by page.
import { useEffect, useRef, useState } from 'preact/hooks';
import { errorText } from '../api/errors';
import { trackSafe } from '../bridge/boot';
import { browseCatalog, categoriesWithFallback, withOfflineFallback } from '../catalog/catalog';
import type { AssetSummary, ListPage } from '../catalog/types';
import { useAsync } from '../helpers/use_async';
import { useI18n } from '../i18n';
import { useStore } from '../store/store';
import { AUTO_PAGES, browseRoute, KINDS, listQuery, SORTS } from './browse_query';
import { CardGrid, EmptyState, OfflinePill } from './parts/cards';

interface ListState {
  items: AssetSummary[];
  page: number;
  hasMore: boolean;
  total: number;
  offline: boolean;
  loading: boolean;
  error: unknown;
}

const FRESH: ListState = { items: [], page: 0, hasMore: true, total: 0, offline: false, loading: false, error: null };

export default function BrowseView() {
  const { t, locale } = useI18n();
  const { route, online, api, dataVersion, navigate, mainRef } = useStore();
  const categories = useAsync(() => categoriesWithFallback(online, api.categories, locale), [online, locale, dataVersion]);
  const spec = browseRoute(route, locale, categories.data?.data);
  const [sort, setSort] = useState(spec.defaultSort);
  const [category, setCategory] = useState<string | null>(null);
  const [kind, setKind] = useState('all');
  const [list, setList] = useState<ListState>(FRESH);
  const generation = useRef(0);
  const running = useRef(false);
  const searched = useRef<string | null>(null);

  useEffect(() => {
    setSort(spec.defaultSort);
    setCategory(null);
    setKind('all');
    void trackSafe('discover_viewed', null, { section: spec.section });
  }, [route]);

  const queryKey = JSON.stringify([route, sort, category, kind, online, dataVersion, locale]);
  const load = async (page: number) => {
    const run = generation.current;
    running.current = true;
    setList((current) => ({ ...current, loading: true, error: null }));
    try {
      const query = listQuery(spec, { sort, category, kind }, page);
      const { data, offline } = await withOfflineFallback<ListPage>(
        online,
        () => api.assets(query as Record<string, string | number>) as Promise<ListPage>,
        () => browseCatalog(query, locale),
      );
      if (run !== generation.current) return;
      setList((current) => {
        const known = new Set(current.items.map((item) => item.id));
        const items = page === 1 ? data.items : [...current.items, ...data.items.filter((item) => !known.has(item.id))];
        const total = data.total ?? items.length;
        return { items, page, hasMore: data.hasMore ?? items.length < total, total, offline, loading: false, error: null };
      });
      if (spec.section === 'search' && page === 1 && searched.current !== route) {
        searched.current = route;
        void trackSafe('search', null, { q: (spec.base.q ?? '').slice(0, 100), results: data.total ?? data.items.length });
      }
    } catch (error) {
      if (run === generation.current) setList((current) => ({ ...current, loading: false, error }));
    } finally {
      if (run === generation.current) running.current = false;
    }
  };

  useEffect(() => {
    generation.current += 1;
    running.current = false;
    setList(FRESH);
    void load(1);
  }, [queryKey]);

  const more = () => {
    if (running.current || !list.hasMore || list.error) return;
    void load(list.page + 1);
  };
  // What the sentinel may load: an observer of an earlier page can still report once the eighth
  // page is in, before its effect is undone, so the limit is checked when it fires.
  const moreRef = useRef(more);
  moreRef.current = () => list.page < AUTO_PAGES && more();

  const sentinel = useRef<HTMLDivElement>(null);
  const automatic = list.page < AUTO_PAGES;
  useEffect(() => {
    if (!automatic || typeof IntersectionObserver === 'undefined' || !sentinel.current) return;
    const observer = new IntersectionObserver(
      (records) => records.some((record) => record.isIntersecting) && moreRef.current(),
      { root: mainRef.current, rootMargin: '600px' },
    );
    observer.observe(sentinel.current);
    return () => observer.disconnect();
  }, [automatic, list.page, list.loading]);

  const empty = !list.loading && !list.error && list.page >= 1 && list.items.length === 0;
  const title = spec.titleKey ? t(spec.titleKey) : spec.title;
  return (
    <div class="view browse">
      <header class="view-head">
        <h1>{title}</h1>
        {spec.subtitleKey ? <p class="sub">{t(spec.subtitleKey)}</p> : null}
        <OfflinePill offline={list.offline} />
      </header>
      {spec.sortSelector || spec.filters ? (
        <div class="filters">
          {spec.sortSelector ? (
            <label class="select">
              <span>{t('browse.sortBy')}</span>
              <select value={sort} onChange={(event) => setSort(event.currentTarget.value)}>
                {SORTS.map((value) => (
                  <option key={value} value={value}>
                    {t(`browse.sort.${value}`)}
                  </option>
                ))}
              </select>
            </label>
          ) : null}
          {spec.filters ? (
            <>
              <div class="segmented" role="radiogroup" aria-label={t('browse.type')}>
                {KINDS.map((value) => (
                  <button key={value} type="button" role="radio" aria-checked={kind === value} class={kind === value ? 'on' : ''} onClick={() => setKind(value)}>
                    {t(`browse.kind.${value}`)}
                  </button>
                ))}
              </div>
              <div class="chips">
                {(categories.data?.data ?? []).map((row) => (
                  <button
                    key={row.slug}
                    type="button"
                    class={`chip ${category === row.slug ? 'on' : ''}`}
                    aria-pressed={category === row.slug}
                    onClick={() => setCategory(category === row.slug ? null : row.slug)}
                  >
                    {row.emoji} {row.name}
                  </button>
                ))}
              </div>
            </>
          ) : null}
        </div>
      ) : null}
      {empty ? (
        spec.section === 'search' ? (
          <EmptyState
            emoji="🔍"
            title={t('browse.emptySearchTitle')}
            body={t('browse.emptySearchBody', { q: title })}
            action={{ label: t('browse.createOwn'), onClick: () => navigate('create') }}
          />
        ) : (
          <EmptyState
            emoji="🫙"
            title={t('browse.emptyTitle')}
            body={t('browse.emptyBody')}
            action={{ label: t('browse.uploadOne'), onClick: () => navigate('create') }}
          />
        )
      ) : (
        <CardGrid items={list.items} loading={list.loading} placeholders={list.items.length === 0 ? 12 : 4} />
      )}
      {list.error ? (
        <p class="inline-error" role="alert">
          {errorText(list.error, locale)}{' '}
          <button type="button" class="link" onClick={() => void load(list.page + 1 || 1)}>
            {t('common.retry')}
          </button>
        </p>
      ) : null}
      <div ref={sentinel} class="sentinel" />
      {!automatic && list.hasMore && !list.loading && !list.error ? (
        <button type="button" class="button load-more" onClick={more}>
          {t('browse.loadMore')}
        </button>
      ) : null}
    </div>
  );
}
